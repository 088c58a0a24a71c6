// What the authoring overlay costs a frame: `overlay_bench [--size WxH] [--samples K] [--frames N]`.
// Frames with and without the overlay alternate on one offscreen target of the show's size, each
// waited for to the end, so the difference of their medians is the overlay's own cost with the
// machine's load shared evenly between the two.

#include "app/overlay.h"
#include "engine/rendertarget.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes a copy so the caller's order is kept. Needs at least one value; for an even count it gives
// the upper of the two middle ones, so of 200 values the 101st smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    int width = 1600;
    int height = 900;
    int samples = 4;
    int frames = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--size") {
            std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        } else if (name == "--samples") {
            samples = std::atoi(argv[i + 1]);
        } else if (name == "--frames") {
            // At least one frame, as median() cannot take an empty list.
            frames = std::max(1, std::atoi(argv[i + 1]));
        } else {
            std::cerr << "usage: overlay_bench [--size WxH] [--samples K] [--frames N]" << std::endl;
            return 2;
        }
    }
    if (!glfwInit()) {
        std::cerr << "overlay_bench: glfwInit failed (is there a display?)" << std::endl;
        return 1;
    }
    // Hints apply to the next window created, so they come first. The window stays hidden: it is
    // there for its context, while the frames go to the offscreen target.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 6);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(width, height, "overlay_bench", nullptr, nullptr);
    if (window == nullptr) {
        std::cerr << "overlay_bench: no GL 4.6 core context" << std::endl;
        return 1;
    }
    glfwMakeContextCurrent(window);
    // Set before glewInit, so that GLEW loads entry points in a core profile even where the
    // extension list does not name them. glewInit itself needs the context made current above.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::cerr << "overlay_bench: GLEW failed" << std::endl;
        return 1;
    }
    {
        // The target and the overlay live in this inner block so that their GL objects are
        // released while the context still exists, before the window is destroyed.
        const RenderTarget target(width, height, samples);
        Overlay overlay(window);
        overlay.setShown(true);

        // As much as the shipped show puts on the timeline, and a little more.
        const double end = 303.83;
        // One value per 0.05 seconds, 6076 in all for this length. The sine keeps them between 0.1
        // and 0.9, so neighbouring bars differ in height.
        std::vector<float> waveform(static_cast<std::size_t>(end / 0.05));
        for (std::size_t i = 0; i < waveform.size(); ++i) {
            waveform[i] = 0.5f + 0.4f * static_cast<float>(std::sin(static_cast<double>(i) * 0.37));
        }
        std::vector<float> cameraKeys, characterKeys;
        // Camera keys every two seconds up to 298, and below character keys every half second up
        // to 299.5, so both rows fill nearly the whole timeline.
        for (int i = 0; i < 150; ++i) {
            cameraKeys.push_back(static_cast<float>(i) * 2.0f);
        }
        for (int i = 0; i < 600; ++i) {
            characterKeys.push_back(static_cast<float>(i) * 0.5f);
        }
        FrameTimes times;
        for (int i = 0; i < 300; ++i) {
            times.add({0.05f, 250.0f, 255.0f});
        }
        OverlayState state;
        state.end = end;
        state.fadeStart = 226.611;
        state.finaleStart = 231.83333;
        state.cameraKeys = cameraKeys;
        state.characterKeys = characterKeys;
        // The first 40 character keys serve as clip starts, from 0 to 19.5 seconds.
        state.clipStarts = std::span<const float>(characterKeys).first(40);
        state.waveform = waveform;
        state.waveformBucket = 0.05;
        // Held by pointer, so the frame times must outlive the state.
        state.frames = &times;

        std::vector<double> plain, withOverlay, build;
        // Ten extra rounds come first and are not recorded: 200 frames asked for make 210 rounds
        // and 200 values in each list.
        for (int frame = 0; frame < frames + 10; ++frame) {
            // The playhead moves on a second each round and wraps at 300, which keeps it before
            // the end of the timeline.
            state.time = static_cast<float>(frame % 300);
            for (const bool drawn : {false, true}) {
                const auto started = Clock::now();
                target.bind();
                glClearColor(0.23f, 0.3f, 0.4f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                double built = 0.0;
                if (drawn) {
                    // Timed separately within the frame, to tell the CPU time of laying out from
                    // the rest of the overlay's cost.
                    const auto building = Clock::now();
                    overlay.build(state);
                    built = millisecondsSince(building);
                    overlay.draw();
                }
                target.resolve();
                // Waits until the GPU has finished, so the time taken next includes its work and
                // nothing spills into the following frame.
                glFinish();
                // The first frames build the font atlas and warm the driver's caches.
                if (frame >= 10) {
                    (drawn ? withOverlay : plain).push_back(millisecondsSince(started));
                    if (drawn) {
                        build.push_back(built);
                    }
                }
            }
        }
        // Clear, resolve and finish are in both medians and cancel out. For 1.9 ms with the
        // overlay and 1.2 ms without, the cost is 0.7 ms, within the budget. Noise can make a very
        // small cost come out negative.
        const double cost = median(withOverlay) - median(plain);
        std::cout << "overlay at " << width << "x" << height << ", " << samples << " samples, " << frames
                  << " frames each way:\n"
                  << "  frame without the overlay (clear, resolve, finish): " << median(plain) << " ms\n"
                  << "  frame with the overlay: " << median(withOverlay) << " ms\n"
                  << "  overlay: " << cost << " ms a frame (" << median(build) << " ms of it laying it out)\n"
                  << "  " << (cost < 1.0 ? "within" : "over") << " the 1 ms budget" << std::endl;
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
