#pragma once

#include "time/musictimeline.h"

#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

// The show's music mixed ahead of time rather than played: both tracks decoded whole, and
// any stretch of show time rendered as the music timeline says, sample for sample. Capture
// writes this beside its frames, so sound and picture stay together however slowly the
// frames are drawn.
class OfflineMix {
public:
    static constexpr int Channels = 2;

    // Reads the tracks the plan names below `assetRoot`; a track that cannot be read is silent,
    // and reported on one line, as live playback does, when `report`. Once `stop` is requested
    // the reading ends early and the tracks not read whole are silent: decoding minutes of
    // music must not hold up a program that is closing.
    OfflineMix(const std::string& assetRoot, const MusicPlan& plan, double lastKeyTime, int sampleRate,
               bool report = true, std::stop_token stop = {});

    const MusicTimeline& timeline() const { return _timeline; }
    int sampleRate() const { return _rate; }
    // The same music rendered at another rate, on the tracks already decoded: a picture of the
    // music (the overlay's waveform in a capture) needs no second decoding of its files.
    OfflineMix atRate(int sampleRate) const;

    // Fills `stereo` (interleaved left, right) with the music of the show from sample
    // `firstSample` on, counted at the mix's rate from show time 0.
    void render(std::int64_t firstSample, std::span<float> stereo) const;

private:
    // A whole file as interleaved stereo at its own rate.
    struct Track {
        std::vector<float> samples;
        int rate = 0;
        std::size_t frames() const { return samples.size() / Channels; }
        double length() const { return static_cast<double>(frames()) / rate; }
    };

    // Nothing for a track the plan does not name.
    static std::optional<Track> load(const std::string& assetRoot, const std::string& file, bool report,
                                     const std::stop_token& stop);
    static void sample(const Track& track, double position, float volume, float* out);

    OfflineMix(int sampleRate, const OfflineMix& music);

    int _rate;
    // Shared by the mixes made at other rates from this one; null for a silent track.
    std::shared_ptr<const Track> _first;
    std::shared_ptr<const Track> _second;
    MusicTimeline _timeline;
};
