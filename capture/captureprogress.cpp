/*
 * Turns a frame count into a line with the rate and the time left, and decides which frames show
 * one. On a terminal the time since the last line decides; elsewhere each tenth of the way does,
 * with an optional longest wait between lines.
 */
#include "capture/captureprogress.h"

#include "log/log.h"

#include <cmath>
#include <cstdio>
#include <sstream>

CaptureProgress::CaptureProgress(std::int64_t total, bool terminal, std::optional<double> every,
                                 Clock::time_point start)
    : _total(total), _terminal(terminal), _every(every), _start(start), _lastShown(start)
{
}

std::string CaptureProgress::describe(std::int64_t done, std::int64_t total, double showTime, double elapsedSeconds)
{
    const double rate = elapsedSeconds > 0.0 ? static_cast<double>(done) / elapsedSeconds : 0.0;
    std::ostringstream line;
    char shown[160];
    std::snprintf(shown, sizeof shown, "Capturing: frame %lld of %lld, show time %.2f s, %.1f frames/s",
                  static_cast<long long>(done), static_cast<long long>(total), showTime, rate);
    line << shown;
    // Without a rate there is no estimate, and the division is avoided. With 60 of 240 frames done
    // in 10 s the rate is 6, so the 180 left take 30 s, shown as 0:30.
    if (rate > 0.0) {
        const auto left = static_cast<long long>(std::lround(static_cast<double>(total - done) / rate));
        std::snprintf(shown, sizeof shown, ", %lld:%02lld left", left / 60, left % 60);
        line << shown;
    }
    return line.str();
}

void CaptureProgress::frameDone(std::int64_t done, double showTime, Clock::time_point now)
{
    const double elapsed = std::chrono::duration<double>(now - _start).count();
    if (_terminal) {
        // A few times a second is enough for the eye.
        if (done != _total && now - _lastShown < std::chrono::milliseconds(200)) {
            return;
        }
        _lastShown = now;
        Log::progress() << describe(done, _total, showTime, elapsed);
        return;
    }
    bool due = false;
    // Steps over every tenth reached at once, so that a short capture writes one line for them:
    // the first of 3 frames passes three tenths.
    while (_nextTenth <= 10 && done * 10 >= _total * _nextTenth) {
        ++_nextTenth;
        due = true;
    }
    // The wait runs from the last line of either kind, so one written for a tenth restarts it.
    if (_every && (done == _total || std::chrono::duration<double>(now - _lastShown).count() >= *_every)) {
        due = true;
    }
    if (due) {
        _lastShown = now;
        Log::progress() << describe(done, _total, showTime, elapsed);
    }
}
