#pragma once

#include "time/musicplan.h"
#include "time/offlinemix.h"

#include <atomic>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// The music's loudness along the whole show, for the overlay's timeline: worked out once, on
// a thread of its own, from both tracks as the music timeline plays them, so no frame waits.
class Waveform {
public:
    // Seconds of show time each peak covers.
    static constexpr double BucketSeconds = 0.05;

    Waveform(std::string assetRoot, MusicPlan plan, double lastKeyTime);
    // From music already decoded (a capture's mix), so its files are not decoded again; worked
    // out before this returns.
    explicit Waveform(const OfflineMix& music);
    ~Waveform();
    Waveform(const Waveform&) = delete;
    Waveform& operator=(const Waveform&) = delete;

    // The loudest sample of each bucket, 0 to 1, from show time 0 to the end of the show;
    // empty until it is worked out.
    std::span<const float> peaks() const;

private:
    void work(const OfflineMix& mix, const std::stop_token& stop);

    std::vector<float> _peaks;
    std::atomic<bool> _ready = false;
    std::jthread _worker;
};
