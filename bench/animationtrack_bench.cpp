/*
 * Times AnimationTrack::sample on tracks of 16 and 4096 keys while a looping time runs over them,
 * and marks the run as failed if the timed loop allocated.
 */
#include "allocationcounter.h"

#include "scene/animationtrack.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

AnimationTrack track(std::int64_t keys)
{
    AnimationTrack result;
    for (std::int64_t i = 0; i < keys; ++i) {
        const auto t = static_cast<float>(i);
        result.times.push_back(t * 0.5f);
        result.keys.push_back(Keyframe{{t, 2.0f * t, -t}, {}, 1.0f, glm::angleAxis(0.1f * t, glm::vec3(0, 1, 0))});
    }
    return result;
}

// Every frame samples every animated object: two binary searches, one blend, no allocation.
void animationTrackSample(benchmark::State& state)
{
    const AnimationTrack tr = track(state.range(0));
    const float end = tr.times.back();
    float t = 0.0f;
    const std::size_t before = allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tr.sample(t, true));
        t += 0.37f;
        if (t > end) {
            // Keeps the overshoot instead of restarting at zero: with 16 keys the end is 7.5, so
            // 7.77 becomes 0.27 and the next pass samples other points.
            t -= end;
        }
    }
    // Taken before the counter is stored, since adding it may itself allocate.
    const std::size_t allocated = allocationCount() - before;
    state.counters["allocations"] = static_cast<double>(allocated);
    if (allocated != 0) {
        state.SkipWithError("AnimationTrack::sample allocated memory");
    }
}

BENCHMARK(animationTrackSample)->Arg(16)->Arg(4096);

} // namespace
