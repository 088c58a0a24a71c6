/*
 * A worker thread, started by the constructor, takes the tracks in order: it searches each one's
 * sound for a tempo, writes what it finds into the settings file and raises a flag. A track that
 * fails is logged and the next one is tried. The owner polls written() to learn of new values;
 * that flag is the only state the two threads share.
 */
#include "app/temposearch.h"

#include "app/settingsedit.h"
#include "log/log.h"
#include "time/tempofinder.h"

#include <chrono>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <utility>

namespace {

std::string number(double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    std::string written = text.str();
    // "120.000" reads as 120, "0.250" as 0.25.
    if (written.find('.') != std::string::npos) {
        // Only text with a decimal point gets here: with no decimals asked for, 120 would
        // otherwise be cut to 12.
        written.erase(written.find_last_not_of('0') + 1);
        if (written.back() == '.') {
            written.pop_back();
        }
    }
    // A tiny negative value such as -0.0004 is rounded to "-0.000" at three decimals and trimmed
    // to "-0".
    return written == "-0" ? "0" : written;
}

} // namespace

std::vector<std::pair<std::string, std::string>> TempoSearch::values(const Tempo& tempo)
{
    return {{"beatsPerMinute", number(tempo.beatsPerMinute, 3)},
            {"beatsPerBar", std::to_string(tempo.beatsPerBar)},
            {"firstBeat", number(tempo.firstBeat, 3)}};
}

std::string TempoSearch::describe(const std::string& file, const Tempo& tempo)
{
    return file + ": " + number(tempo.beatsPerMinute, 3) + " beats a minute, " + std::to_string(tempo.beatsPerBar)
           + " a bar, the first bar's first beat at " + number(tempo.firstBeat, 3) + " s";
}

TempoSearch::TempoSearch(std::string assetRoot, std::vector<Track> tracks)
    : _worker([this, root = std::move(assetRoot), tracks = std::move(tracks)](std::stop_token stop) {
          // The root is joined as it stands, so it must end with its separator.
          const std::string settings = root + "settings.ini";
          for (const Track& track : tracks) {
              std::string whyNot;
              const auto started = std::chrono::steady_clock::now();
              const auto tempo = TempoFinder::find(root + track.file, whyNot, stop);
              // Tested before the result, so that a search cut short is neither logged as a track
              // without a beat nor written.
              if (stop.stop_requested()) {
                  return;
              }
              if (!tempo) {
                  Log::warning() << "No beat grid for " << root << track.file << ": " << whyNot
                                 << "; give its beatsPerMinute in [" << track.section << "] of " << settings << ".";
                  continue;
              }
              const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
              if (!setSettings(settings, track.section, values(*tempo), whyNot)) {
                  Log::error() << "Cannot write the beat found for " << track.file << " into " << settings << ": "
                               << whyNot << ".";
                  continue;
              }
              Log::info() << describe(root + track.file, *tempo) << " (found in " << number(seconds, 1)
                          << " s; written into [" << track.section << "] of " << settings << ", correct it there).";
              // Raised only after the file is written, so whoever sees it finds the new tempo
              // there.
              _written = true;
          }
      })
{
}

TempoSearch::~TempoSearch()
{
    // The thread is joined as the members are destroyed, so destruction lasts until the worker
    // notices the stop.
    _worker.request_stop();
}

bool TempoSearch::written()
{
    // Read and cleared in one step, so a tempo written meanwhile is not lost; several written
    // between two calls give a single true.
    return _written.exchange(false);
}
