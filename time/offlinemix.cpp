/*
 * Decodes both tracks into memory and computes the show's sound from them for a requested run of
 * samples. The constructor loads the files, and their decoded lengths shape the timeline. render()
 * then turns each output frame into a show time, asks the timeline for track, position and volume,
 * and lets sample() work out the value there. Rendering changes no member, so stretches can be
 * asked for in any order.
 */
#include "time/offlinemix.h"

#include "log/log.h"
#include "sound/decoder.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

std::optional<double> lengthOf(const auto& track)
{
    return track ? std::optional(track->length()) : std::nullopt;
}

template <typename Track>
std::shared_ptr<const Track> shared(std::optional<Track> track)
{
    return track ? std::make_shared<const Track>(std::move(*track)) : nullptr;
}

} // namespace

// The timeline needs the decoded lengths, so _first and _second must stay declared before it. A
// track that failed to load passes no length.
OfflineMix::OfflineMix(const std::string& assetRoot, const MusicPlan& plan, double lastKeyTime, int sampleRate,
                       bool report, std::stop_token stop)
    : _rate(sampleRate),
      _first(shared(load(assetRoot, plan.firstFile, report, stop))),
      _second(shared(load(assetRoot, plan.secondFile, report, stop))),
      _timeline(lengthOf(_first), lengthOf(_second), lastKeyTime, plan)
{
}

// Copies the pointers, not the samples; the timeline counts in seconds, so it holds at any rate.
OfflineMix::OfflineMix(int sampleRate, const OfflineMix& music)
    : _rate(sampleRate), _first(music._first), _second(music._second), _timeline(music._timeline)
{
}

OfflineMix OfflineMix::atRate(int sampleRate) const
{
    return OfflineMix(sampleRate, *this);
}

std::optional<OfflineMix::Track> OfflineMix::load(const std::string& assetRoot, const std::string& file, bool report,
                                                  const std::stop_token& stop)
{
    if (file.empty()) {
        return std::nullopt;
    }
    const std::string path = assetRoot + file;
    std::string whyNot;
    auto decoder = Decoder::open(path, whyNot);
    if (!decoder) {
        if (report) {
            Log::error() << "Cannot play sound file " << path << ": " << whyNot;
        }
        return std::nullopt;
    }
    Track track;
    track.rate = decoder->sampleRate();
    const auto channels = static_cast<std::size_t>(decoder->channels());
    std::vector<std::int16_t> block(4096 * channels);
    track.samples.reserve(static_cast<std::size_t>(decoder->frames()) * Channels);
    while (!stop.stop_requested()) {
        const std::size_t frames = decoder->read(block);
        if (frames == 0) {
            break;
        }
        for (std::size_t frame = 0; frame < frames; ++frame) {
            // Dividing by 32768 maps 16-bit samples to the range from -1 to just under 1; -16384
            // becomes -0.5.
            const float left = block[frame * channels] / 32768.0f;
            // Anything but two channels puts the first channel on both sides.
            const float right = channels == 2 ? block[frame * channels + 1] / 32768.0f : left;
            track.samples.push_back(left);
            track.samples.push_back(right);
        }
    }
    // A stop discards what was already decoded, since a partial track would give the timeline too
    // short a length.
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    if (track.frames() == 0) {
        if (!report) {
            return std::nullopt;
        }
        Log::error() << "Cannot play sound file " << path << ": the file holds no sound";
        return std::nullopt;
    }
    return track;
}

void OfflineMix::sample(const Track& track, double position, float volume, float* out)
{
    // Linear between the file's own samples, for files at another rate than the mix.
    const double at = position * track.rate;
    // Position 0.00025 at 10000 samples a second gives 2.5, halfway between frames 2 and 3.
    const auto index = static_cast<std::size_t>(at);
    const auto blend = static_cast<float>(at - static_cast<double>(index));
    const std::size_t frames = track.frames();
    // Past the last frame, out keeps the zeros render() wrote.
    if (index >= frames) {
        return;
    }
    // The last frame blends with itself, as none follows.
    const std::size_t next = index + 1 < frames ? index + 1 : index;
    for (std::size_t channel = 0; channel < Channels; ++channel) {
        const float a = track.samples[index * Channels + channel];
        const float b = track.samples[next * Channels + channel];
        out[channel] = (a + (b - a) * blend) * volume;
    }
}

void OfflineMix::render(std::int64_t firstSample, std::span<float> stereo) const
{
    const std::size_t frames = stereo.size() / Channels;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float* out = stereo.data() + frame * Channels;
        out[0] = out[1] = 0.0f;
        // The time comes from the sample count rather than a running sum, so rounding does not
        // build up over a long show.
        const double time = static_cast<double>(firstSample + static_cast<std::int64_t>(frame)) / _rate;
        const MusicState state = _timeline.at(time);
        if (state.ended || state.volume <= 0.0f) {
            continue;
        }
        const std::shared_ptr<const Track>& track = state.track == MusicTrack::First ? _first : _second;
        if (state.track != MusicTrack::None && track) {
            sample(*track, state.position, state.volume, out);
        }
    }
}
