// The camera's path drawn for the free camera, for tracks of a thousand and of a hundred
// thousand keys: a frame and a new selection must cost what is in view and what changed, so
// the two sizes take about the same time (the figures to compare are the ones beside each
// other in one run). Needs a display; run from anywhere.
#include "draw/camerapathrenderer.h"
#include "engine/glcontext.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdint>
#include <filesystem>

namespace {

// A context for the whole run, made on first use; false without a display.
bool context()
{
    static const bool made = [] {
        std::filesystem::current_path(QUILLMOOR_ASSETS "/..");
        ContextParams params;
        params.title = "camerapath_bench";
        ContextFailure failure = ContextFailure::None;
        return glfwInit() == GLFW_TRUE && makeGlContext(params, failure) != nullptr;
    }();
    return made;
}

// Keys two units apart along x, each a smooth move on to the next, as a long recorded flight.
AnimationTrack flight(std::int64_t keys)
{
    AnimationTrack track;
    for (std::int64_t i = 0; i < keys; ++i) {
        const auto at = static_cast<float>(i);
        Keyframe key;
        key.position = {2.0f * at, 0.5f * static_cast<float>(i % 7), 0.0f};
        key.scale = 1.0f;
        track.times.push_back(at);
        track.keys.push_back(key);
        track.moves.push_back(Interpolation::Smooth);
    }
    return track;
}

constexpr ViewBounds Bounds{-0.8f, 0.8f, -0.45f, 0.45f};

// The free camera looking at the first twenty or so keys.
const glm::mat4 View = glm::ortho(-20.0f, 20.0f, -12.0f, 12.0f, 0.1f, 100.0f)
                       * glm::lookAt(glm::vec3(20.0f, 0.0f, 30.0f), glm::vec3(20.0f, 0.0f, 0.0f), glm::vec3(0, 1, 0));

// Zoomed out over the whole flight: every line drawn, as every frame drew them all before the
// runs out of view were left out. The baseline the frames above are measured against.
glm::mat4 everythingIn(float keys)
{
    return glm::ortho(-1.0f, 2.0f * keys + 1.0f, -12.0f, 12.0f, 0.1f, 100.0f)
           * glm::lookAt(glm::vec3(0.0f, 0.0f, 30.0f), glm::vec3(0.0f), glm::vec3(0, 1, 0));
}

void frames(benchmark::State& state, bool everything)
{
    if (!context()) {
        state.SkipWithError("no GL context");
        return;
    }
    const AnimationTrack track = flight(state.range(0));
    CameraPathRenderer path;
    path.show(track, 1, Bounds, {});
    const glm::mat4 view = everything ? everythingIn(static_cast<float>(state.range(0))) : View;
    for (auto _ : state) {
        path.draw(view);
        glFinish();
    }
    state.counters["vertices"] = static_cast<double>(path.vertexCount());
    state.counters["drawn"] = static_cast<double>(path.drawnVertexCount());
}

void cameraPathFrame(benchmark::State& state)
{
    frames(state, false);
}
BENCHMARK(cameraPathFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void cameraPathFrameAllInView(benchmark::State& state)
{
    frames(state, true);
}
BENCHMARK(cameraPathFrameAllInView)->Arg(100000)->Unit(benchmark::kMillisecond);

// A click on another key each frame: the selection changes, the track does not.
void cameraPathSelect(benchmark::State& state)
{
    if (!context()) {
        state.SkipWithError("no GL context");
        return;
    }
    const AnimationTrack track = flight(state.range(0));
    CameraPathRenderer path;
    path.show(track, 1, Bounds, {});
    std::size_t key = 0;
    for (auto _ : state) {
        key = (key + 1) % 10;
        path.show(track, 1, Bounds, {key});
        path.draw(View);
        glFinish();
    }
}
BENCHMARK(cameraPathSelect)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
