#include "time/tempofinder.h"

#include "sound/decoder.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <numbers>
#include <numeric>
#include <utility>
#include <vector>

namespace {

constexpr unsigned WindowSize = 1024;
constexpr unsigned HopSize = 256;
// Fewer beats than this are no evidence of a steady pulse.
constexpr std::size_t FewestBeats = 8;
// An onset this close to a grid line (in beats) is taken as that beat's.
constexpr double OnBeat = 0.12;
// A sound has a steady beat when at least this share of its beats is heard...
constexpr double SteadyShare = 0.6;
// ...and at least this share of its onsets falls on them.
constexpr double OnsetShare = 0.4;
// How much louder the bar's first beat must be than the others to tell the meter.
constexpr double AccentContrast = 1.15;
// How far from the tracker's tempo the onsets' tempo is looked for, and in how many steps
// each way.
constexpr double SearchWidth = 0.04;
constexpr int SearchSteps = 400;
// The part of a beat whose loudness is its accent.
constexpr double AccentSeconds = 0.06;

struct Sound {
    std::vector<float> mono;
    int rate = 0;
};

std::optional<Sound> decode(const std::string& path, std::string& whyNot, const std::stop_token& stop)
{
    auto decoder = Decoder::open(path, whyNot);
    if (!decoder) {
        return std::nullopt;
    }
    Sound sound;
    sound.rate = decoder->sampleRate();
    const auto channels = static_cast<std::size_t>(decoder->channels());
    std::vector<std::int16_t> block(4096 * channels);
    sound.mono.reserve(static_cast<std::size_t>(decoder->frames()));
    while (!stop.stop_requested()) {
        const std::size_t frames = decoder->read(block);
        if (frames == 0) {
            return sound;
        }
        for (std::size_t frame = 0; frame < frames; ++frame) {
            float sum = 0.0f;
            for (std::size_t channel = 0; channel < channels; ++channel) {
                sum += block[frame * channels + channel] / 32768.0f;
            }
            sound.mono.push_back(sum / static_cast<float>(channels));
        }
    }
    whyNot = "the search was stopped";
    return std::nullopt;
}

struct Detected {
    std::vector<double> beats;
    // The tracker's own estimate at the end, which it keeps even when it marks few beats.
    double beatsPerMinute = 0.0;
    std::vector<double> onsets;
};

// The beat tracker's beats and the onsets, both in seconds from the file's start; nothing
// when aubio takes no sound at the file's rate.
std::optional<Detected> detect(const Sound& sound, const std::stop_token& stop)
{
    const auto rate = static_cast<uint_t>(sound.rate);
    const std::unique_ptr<aubio_tempo_t, decltype(&del_aubio_tempo)> tempo(new_aubio_tempo("default", WindowSize,
                                                                                           HopSize, rate),
                                                                           del_aubio_tempo);
    const std::unique_ptr<aubio_onset_t, decltype(&del_aubio_onset)> onset(new_aubio_onset("default", WindowSize,
                                                                                           HopSize, rate),
                                                                           del_aubio_onset);
    if (!tempo || !onset) {
        return std::nullopt;
    }
    const std::unique_ptr<fvec_t, decltype(&del_fvec)> input(new_fvec(HopSize), del_fvec);
    const std::unique_ptr<fvec_t, decltype(&del_fvec)> beatOut(new_fvec(1), del_fvec);
    const std::unique_ptr<fvec_t, decltype(&del_fvec)> onsetOut(new_fvec(1), del_fvec);
    Detected found;
    for (std::size_t at = 0; at < sound.mono.size() && !stop.stop_requested(); at += HopSize) {
        for (std::size_t i = 0; i < HopSize; ++i) {
            input->data[i] = at + i < sound.mono.size() ? sound.mono[at + i] : 0.0f;
        }
        aubio_tempo_do(tempo.get(), input.get(), beatOut.get());
        if (beatOut->data[0] != 0.0f) {
            found.beats.push_back(aubio_tempo_get_last_s(tempo.get()));
        }
        aubio_onset_do(onset.get(), input.get(), onsetOut.get());
        if (onsetOut->data[0] != 0.0f) {
            found.onsets.push_back(aubio_onset_get_last_s(onset.get()));
        }
    }
    found.beatsPerMinute = aubio_tempo_get_bpm(tempo.get());
    return found;
}

// Beats on a straight line: beat n at origin + n * period.
struct Grid {
    double origin = 0.0;
    double period = 0.0;

    double index(double time) const { return (time - origin) / period; }
    double offGrid(double time) const
    {
        const double n = index(time);
        return std::abs(n - std::round(n));
    }
};

// The least-squares line through the times that lie on `grid`, each at its beat's number.
std::optional<Grid> fit(const Grid& grid, const std::vector<double>& times)
{
    double n = 0.0, sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
    for (const double time : times) {
        if (grid.offGrid(time) > OnBeat) {
            continue;
        }
        const double x = std::round(grid.index(time));
        n += 1.0;
        sumX += x;
        sumY += time;
        sumXX += x * x;
        sumXY += x * time;
    }
    const double spread = n * sumXX - sumX * sumX;
    if (n < static_cast<double>(FewestBeats) || spread <= 0.0) {
        return std::nullopt;
    }
    const double period = (n * sumXY - sumX * sumY) / spread;
    return Grid{(sumY - period * sumX) / n, period};
}

// The grid of `period` whose beats `times` ring with: summed as unit phasors, times on a
// grid add up and times off it cancel. Its strength, squared, is the first.
std::pair<double, Grid> ringing(const std::vector<double>& times, double period)
{
    double x = 0.0, y = 0.0;
    for (const double time : times) {
        const double angle = 2.0 * std::numbers::pi * time / period;
        x += std::cos(angle);
        y += std::sin(angle);
    }
    return {x * x + y * y, Grid{std::atan2(y, x) / (2.0 * std::numbers::pi) * period, period}};
}

// The grid `times` ring with most, of a period within a few hundredths of `guess`.
Grid resonantGrid(const std::vector<double>& times, double guess)
{
    std::pair<double, Grid> best{-1.0, Grid{}};
    for (int step = -SearchSteps; step <= SearchSteps; ++step) {
        const auto candidate = ringing(times, guess * (1.0 + SearchWidth * step / SearchSteps));
        if (candidate.first > best.first) {
            best = candidate;
        }
    }
    return best.second;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

std::vector<double> gaps(const std::vector<double>& times)
{
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times.size(); ++i) {
        gaps.push_back(times[i] - times[i - 1]);
    }
    return gaps;
}

// The grid that holds most of the onsets, from two guesses: the tracker's beats (which keep to
// its hops and are lost where the sound is sparse) and the onsets ringing near the tracker's
// tempo (which subdivisions as loud as the beats can silence). Either is then placed on the
// onsets, which fall to the sample.
std::optional<Grid> onsetGrid(const Detected& detected)
{
    std::vector<Grid> guesses;
    if (detected.beats.size() >= FewestBeats) {
        std::optional<Grid> tracked = ringing(detected.beats, median(gaps(detected.beats))).second;
        for (int pass = 0; pass < 2 && tracked; ++pass) {
            tracked = fit(*tracked, detected.beats);
        }
        if (tracked) {
            guesses.push_back(*tracked);
        }
    }
    if (detected.beatsPerMinute > 0.0) {
        guesses.push_back(resonantGrid(detected.onsets, 60.0 / detected.beatsPerMinute));
    }
    std::optional<Grid> best;
    std::size_t bestHeld = 0;
    for (const Grid& guess : guesses) {
        std::optional<Grid> grid = guess;
        for (int pass = 0; pass < 2 && grid; ++pass) {
            grid = fit(*grid, detected.onsets);
        }
        if (!grid) {
            continue;
        }
        const auto held
            = static_cast<std::size_t>(std::count_if(detected.onsets.begin(), detected.onsets.end(),
                                                     [&](double onset) { return grid->offGrid(onset) <= OnBeat; }));
        if (held > bestHeld) {
            best = grid;
            bestHeld = held;
        }
    }
    return best;
}

double loudness(const Sound& sound, double time)
{
    const auto from = static_cast<std::ptrdiff_t>(std::max(0.0, time) * sound.rate);
    const auto to = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(sound.mono.size()),
                                             from + static_cast<std::ptrdiff_t>(AccentSeconds * sound.rate));
    double sum = 0.0;
    for (std::ptrdiff_t i = from; i < to; ++i) {
        sum += static_cast<double>(sound.mono[static_cast<std::size_t>(i)]) * sound.mono[static_cast<std::size_t>(i)];
    }
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

struct Meter {
    int beatsPerBar = 4;
    // Which beat, counted from the grid's origin, starts a bar.
    int firstBeatIndex = 0;
};

// The meter whose first beat stands out most above its others; 4 from the first beat heard
// when no beat does.
Meter meter(const Sound& sound, const Grid& grid, long long firstIndex, long long lastIndex)
{
    const auto phaseOf = [](long long beat, int beatsPerBar) {
        return static_cast<int>(((beat % beatsPerBar) + beatsPerBar) % beatsPerBar);
    };
    Meter best{4, phaseOf(firstIndex, 4)};
    double bestContrast = AccentContrast;
    for (const int beatsPerBar : {3, 4}) {
        std::vector<double> sums(static_cast<std::size_t>(beatsPerBar), 0.0);
        for (long long n = firstIndex; n <= lastIndex; ++n) {
            sums[static_cast<std::size_t>(phaseOf(n, beatsPerBar))]
                += loudness(sound, grid.origin + static_cast<double>(n) * grid.period);
        }
        const auto loudest = std::max_element(sums.begin(), sums.end());
        const double others = (std::accumulate(sums.begin(), sums.end(), 0.0) - *loudest) / (beatsPerBar - 1);
        const double contrast = others > 0.0 ? *loudest / others : 0.0;
        if (contrast > bestContrast) {
            bestContrast = contrast;
            best = Meter{beatsPerBar, static_cast<int>(loudest - sums.begin())};
        }
    }
    return best;
}

} // namespace

std::optional<Tempo> TempoFinder::find(const std::string& path, std::string& whyNot, std::stop_token stop)
{
    const auto sound = decode(path, whyNot, stop);
    if (!sound) {
        return std::nullopt;
    }
    const std::optional<Detected> detection = detect(*sound, stop);
    if (stop.stop_requested()) {
        whyNot = "the search was stopped";
        return std::nullopt;
    }
    if (!detection) {
        whyNot = "its rate of " + std::to_string(sound->rate) + " samples a second cannot be analysed";
        return std::nullopt;
    }
    const Detected& detected = *detection;
    const auto noBeat = [&] {
        whyNot = "no steady beat was heard";
        return std::nullopt;
    };
    const std::optional<Grid> grid = onsetGrid(detected);
    if (!grid) {
        return noBeat();
    }
    // The beats heard: from the first onset on the grid to the last.
    std::vector<double> heard;
    std::copy_if(detected.onsets.begin(), detected.onsets.end(), std::back_inserter(heard),
                 [&](double onset) { return grid->offGrid(onset) <= OnBeat; });
    if (heard.size() < FewestBeats) {
        return noBeat();
    }
    const auto firstIndex = static_cast<long long>(std::llround(grid->index(heard.front())));
    const auto lastIndex = static_cast<long long>(std::llround(grid->index(heard.back())));
    // A steady beat is heard on most beats, and far more of the onsets fall near them than
    // would by chance (a share of 2 * OnBeat).
    if (static_cast<double>(heard.size()) < SteadyShare * static_cast<double>(lastIndex - firstIndex + 1)
        || static_cast<double>(heard.size()) < OnsetShare * static_cast<double>(detected.onsets.size())) {
        return noBeat();
    }
    const Meter found = meter(*sound, *grid, firstIndex, lastIndex);
    long long downbeat = firstIndex;
    while (((downbeat % found.beatsPerBar) + found.beatsPerBar) % found.beatsPerBar != found.firstBeatIndex) {
        ++downbeat;
    }
    Tempo tempo;
    tempo.beatsPerMinute = 60.0 / grid->period;
    tempo.beatsPerBar = found.beatsPerBar;
    tempo.firstBeat = grid->origin + static_cast<double>(downbeat) * grid->period;
    return tempo;
}
