// A frame of the show with the overlay shown, the free camera flying (so the camera's path is
// drawn) and one key selected, for a script of a thousand and of a million camera keys: what
// the overlay and the path show of the script is made when a script is put in place, never
// compared with it each frame, so the two frames take about the same time. The figure is their
// ratio, from one run. Needs a display; run from anywhere.
#include "app/quillmoor.h"
#include "benchfigures.h"
#include "engine/assetroot.h"
#include "engine/glcontext.h"
#include "engine/input.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A context and its window for the whole run, made on first use; none without a display.
GLFWwindow* window()
{
    static GLFWwindow* const made = []() -> GLFWwindow* {
        ContextParams params;
        params.title = "authoring_bench";
        ContextFailure failure = ContextFailure::None;
        return glfwInit() == GLFW_TRUE ? makeGlContext(params, failure) : nullptr;
    }();
    return made;
}

// The test show's crate again, under a camera's name, driven by `keys` camera keys two units
// apart along x, as a long flight: the free camera sees the path of a few of them.
void writeShow(const fs::path& folder, std::int64_t keys)
{
    const fs::path assets = folder / "assets";
    const fs::path show = fs::path(QUILLMOOR_TEST_DATA) / "show";
    fs::create_directories(assets / "objects");
    fs::create_directory_symlink(fs::path(QUILLMOOR_ASSETS) / "shader", assets / "shader");
    fs::copy_file(show / "objects" / "Crate.obj", assets / "objects" / "CameraRig.obj");
    fs::copy_file(show / "settings.ini", assets / "settings.ini");
    std::ofstream script(assets / "animation.json");
    script << R"({"CameraRig": {"ObjectAnimation": [)";
    for (std::int64_t key = 0; key < keys; ++key) {
        script << (key ? ",\n[" : "[") << key * 2 << ", [" << key * 2 << ", 1, 10], [0, 0, 0], 4]";
    }
    script << "]}}\n";
}

// The median time of a frame (advance and render) of the show in `folder`.
double frameMilliseconds(const fs::path& folder, int frames)
{
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    double median = 0.0;
    {
        Quillmoor show(ShowSettings(assetRoot() + "settings.ini"), 320, 180, false, 1, DeviceChoice::None);
        if (show.init() == Application::Start::Ready) {
            show.attachOverlay(window());
            show.setOverlayShown(true);
            show.key(KeyInput{KeyAction::Released, GLFW_KEY_C});
            show.overlay()->selection().click(KeyRef{0, show.script().rows().front().ticks.size() / 2}, false);
            // The music's waveform is worked out off the frame's thread for as long as the show
            // is, which is longer for the longer script: awaited, so that it takes no core from
            // the frames timed. Then the first frames draw what the script shows, once.
            show.render(0.0f);
            const BenchClock::time_point deadline = BenchClock::now() + std::chrono::minutes(5);
            while (show.overlayState().waveform.empty() && BenchClock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            for (int frame = 0; frame < 3; ++frame) {
                show.advance(0.0f);
                show.render(0.0f);
            }
            Samples times;
            for (int frame = 0; frame < frames; ++frame) {
                const BenchClock::time_point start = BenchClock::now();
                show.advance(1.0f / 60.0f);
                show.render(0.0f);
                glFinish();
                times.add(millisecondsSince(start));
            }
            median = times.median();
        }
    }
    fs::current_path(before);
    return median;
}

void frameWithASelectedKey(benchmark::State& state)
{
    if (window() == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path folder = fs::temp_directory_path() / ("quillmoor-authoring-bench-" + std::to_string(getpid()));
    fs::remove_all(folder);
    writeShow(folder / "small", 1000);
    writeShow(folder / "large", 1000000);
    for (auto _ : state) {
        const double small = frameMilliseconds(folder / "small", 60);
        const double large = frameMilliseconds(folder / "large", 60);
        state.counters["smallFrameMs"] = small;
        state.counters["largeFrameMs"] = large;
        state.counters["largeOverSmall"] = small > 0.0 ? large / small : 0.0;
    }
    fs::remove_all(folder);
}

BENCHMARK(frameWithASelectedKey)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
