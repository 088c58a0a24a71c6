#include "overlay/waveform.h"

#include "time/offlinemix.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Loud enough to tell the tracks, the fade and the silences apart; no more.
constexpr int PeakRate = 8000;

} // namespace

Waveform::Waveform(std::string assetRoot, MusicPlan plan, double lastKeyTime)
    : _worker([this, root = std::move(assetRoot), plan = std::move(plan), lastKeyTime](std::stop_token stop) {
          // The show reports tracks that cannot be read itself.
          work(OfflineMix(root, plan, lastKeyTime, PeakRate, false, stop), stop);
      })
{
}

Waveform::Waveform(const OfflineMix& music)
{
    // With nothing to decode it takes a few milliseconds: worked out at once, a capture's
    // overlay shows the same waveform from its first frame on, every time.
    work(music.atRate(PeakRate), {});
}

void Waveform::work(const OfflineMix& mix, const std::stop_token& stop)
{
    const auto perBucket = static_cast<std::size_t>(BucketSeconds * PeakRate);
    const auto buckets = static_cast<std::size_t>(std::ceil(mix.timeline().end() / BucketSeconds));
    std::vector<float> peaks(buckets);
    std::vector<float> samples(perBucket * OfflineMix::Channels);
    for (std::size_t bucket = 0; bucket < buckets && !stop.stop_requested(); ++bucket) {
        mix.render(static_cast<std::int64_t>(bucket * perBucket), samples);
        float peak = 0.0f;
        for (const float sample : samples) {
            peak = std::max(peak, std::abs(sample));
        }
        peaks[bucket] = std::min(peak, 1.0f);
    }
    _peaks = std::move(peaks);
    _ready = true;
}

Waveform::~Waveform()
{
    _worker.request_stop();
}

std::span<const float> Waveform::peaks() const
{
    return _ready ? std::span<const float>(_peaks) : std::span<const float>();
}
