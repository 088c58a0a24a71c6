/*
 * Times how long a session is held up when a very large script replaces its small one: first
 * through load(), then through reload() with update() called once a simulated frame until the new
 * script is in. Each pass starts from the small script before either way is timed and returns to
 * it at the end, with resident memory read at the start, with the large script in and after the
 * return. The figures leave as counters.
 */
#include "benchfigures.h"

#include "scene/sceneobject.h"
#include "script/scriptsession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The keys differ in their first number alone, which goes up by two: 40 keys run from 0 to 78. The
// comma is written before each key but the first, as JSON allows none after the last.
std::string cameraScript(int keys)
{
    std::string text = "{\n  \"Camera\": {\n    \"ObjectAnimation\": [\n";
    for (int key = 0; key < keys; ++key) {
        text += (key ? ",\n      [" : "      [") + std::to_string(key * 2)
                + ", [-26.661, 38.567, 31.707], [40.0, 143.0, 0.0], 72.0]";
    }
    return text + "\n    ]\n  }\n}\n";
}

// A script of a million camera keys (about 70 MB) saved into the running show. Read on the
// frame's thread, its load stops the picture for as long as it takes; read off it, no frame
// waits longer than reload's patience. Memory once the show's own script is back is compared
// with memory before the large one came.
void largeScriptReload(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("quillmoor-reload-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "settings.ini") << "[Animation]\nticksPerSecond = 24\n";
    // Written under another name and then renamed within the folder, so a reader finds either the
    // old script or the whole new one, never half of it.
    const auto write = [&folder](const std::string& text) {
        std::ofstream(folder / "animation.json.new", std::ios::binary) << text;
        fs::rename(folder / "animation.json.new", folder / "animation.json");
    };
    SceneObject root("Root", glm::mat4(1.0f), nullptr);
    new SceneObject("Camera", glm::mat4(1.0f), &root);
    const std::string small = cameraScript(40);
    const std::string large = cameraScript(static_cast<int>(state.range(0)));

    for (auto _ : state) {
        write(small);
        ScriptSession session(folder.string() + "/", root, [&folder] {
            const std::string file = (folder / "settings.ini").string();
            return animationSettingsIn(settingsText(file), file);
        });
        session.load();
        const double before = residentMegabytes();

        write(large);
        const Clock::time_point syncStart = Clock::now();
        session.load();
        const double onTheFrame = milliseconds(Clock::now() - syncStart);

        // Puts the small script back, so that reload() starts from the same state as the timed
        // load() did.
        write(small);
        session.load();
        write(large);
        const Clock::time_point readStart = Clock::now();
        bool swapped = session.reload();
        // The call to reload() counts as a frame too. If it returns true the loop is skipped and
        // swapFrame stays zero.
        Clock::duration longestFrame = Clock::now() - readStart;
        Clock::duration swapFrame{};
        while (!swapped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            // The clock starts after the sleep, so a frame is charged for update() alone. Calls of
            // 0.1, 0.3 and 5 ms, the last one swapping, give a swapFrame of 5 ms and a
            // longestFrame of at least 0.3 ms.
            const Clock::time_point frame = Clock::now();
            swapped = session.update();
            const Clock::duration took = Clock::now() - frame;
            (swapped ? swapFrame : longestFrame) = std::max(swapped ? swapFrame : longestFrame, took);
        }
        // Includes the sleeps between updates, so it can exceed the reading itself by about one 16
        // ms wait.
        const double offTheFrame = milliseconds(Clock::now() - readStart);
        const double whileLarge = residentMegabytes();

        write(small);
        session.load();
        const double after = residentMegabytes();

        state.counters["loadOnFrameMs"] = onTheFrame;
        state.counters["readOffFrameMs"] = offTheFrame;
        state.counters["longestFrameMs"] = milliseconds(longestFrame);
        state.counters["swapFrameMs"] = milliseconds(swapFrame);
        state.counters["residentBeforeMiB"] = before;
        state.counters["residentLargeMiB"] = whileLarge;
        state.counters["residentAfterMiB"] = after;
        state.counters["residentAfterGrowthMiB"] = after - before;
    }
    fs::remove_all(folder);
}

// The argument is the number of keys in the large script. A single iteration is run, and the
// counters are set rather than added to, so they hold that pass's figures.
BENCHMARK(largeScriptReload)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
