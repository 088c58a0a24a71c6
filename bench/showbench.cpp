// The show benchmark: plays frames of the real show offscreen at a fixed step, times each
// phase of a frame and, in the same run and on the same target, the floors a frame cannot
// go below, and prints the phases as ratios to those floors plus one line of JSON.
//
//     build/bench/show_bench [--from SECONDS] [--frames N] [--points P] [--size WxH]
//                            [--samples K] [--step SECONDS] [--label TEXT] [--overlay]
//                            [--outline] [--variants] [--against DIR] [--capture N]
//
// With --overlay, runs of frames with the authoring overlay and without it take turns, so the
// two kinds of frame share the machine's load and their difference is what the overlay costs;
// --outline does the same with the overlay's outline of the scene's objects open.
// --variants and --against DIR take turns in the same way with the scene's programs changed:
// parts of the fragment program taken out, or the programs made from the files in DIR.
// --capture N captures N frames into a video file between two runs that only draw them.
//
// Run it from the repository root (it reads ./assets/ like the show).

#include "allocationcounter.h"
#include "floorframes.h"
#include "framelaps.h"
#include "gputimer.h"
#include "presenter.h"
#include "programvariants.h"
#include "showbenchoptions.h"
#include "showfigures.h"

#include "app/quillmoor.h"
#include "capture/capture.h"
#include "capture/captureoptions.h"
#include "engine/assetroot.h"
#include "engine/glcontext.h"
#include "engine/rendertarget.h"
#include "engine/stepgrid.h"
#include "log/log.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = BenchClock;

enum GpuPhase : std::size_t { ParticlesPhase, ScenePhase, GpuPhases };

// With the overlay, runs of frames with it and without it take turns.
constexpr int OverlayRun = 4;

// Where the show is in a frame: the marks it passes split the frame into its phases. They are
// set once: a frame must allocate nothing of its own.
struct FrameMarks {
    Clock::time_point t;
    double update = 0.0;
    double uploads = 0.0;
    double particles = 0.0;
    std::size_t afterUpdate = 0;
    const GpuTimer* gpu = nullptr;
    // Set to have the process CPU time at the next pose kept in `posedCpu`.
    bool keepPosedCpu = false;
    double posedCpu = 0.0;

    void pass(Quillmoor::FrameMark mark)
    {
        const double since = millisecondsSince(t);
        switch (mark) {
        case Quillmoor::FrameMark::Posed:
            update = since;
            if (keepPosedCpu) {
                posedCpu = processMilliseconds();
                keepPosedCpu = false;
            }
            break;
        case Quillmoor::FrameMark::Uploaded:
            uploads = since;
            afterUpdate = allocationCount();
            gpu->begin(ParticlesPhase);
            break;
        case Quillmoor::FrameMark::Simulated:
            particles = since;
            gpu->end(ParticlesPhase);
            gpu->begin(ScenePhase);
            break;
        }
        t = Clock::now();
    }
};

// The show's frames as the benchmark draws them: each the way a capture does, one step on.
class ShowFrames {
public:
    ShowFrames(Quillmoor& show, const RenderTarget& target, Presenter& presenter, float step, ShowFigures& figures)
        : _show(show), _target(target), _presenter(presenter), _step(step), _figures(figures)
    {
        show.setFrameMarks([this](Quillmoor::FrameMark mark) { _marks.pass(mark); });
    }

    FrameMarks& marks() { return _marks; }

    // A frame timed on `gpu`; its phases are added to the figures when `measured`.
    void draw(const GpuTimer& gpu, bool measured, bool withOverlay)
    {
        const std::size_t allocationsBefore = allocationCount();
        _marks.afterUpdate = allocationsBefore;
        _marks.gpu = &gpu;
        _target.bind();
        _show.setOverlayShown(withOverlay);
        _marks.t = Clock::now();
        // Step 1 of a grid through the current time: the particles move on by one step.
        _show.drawAt(StepGrid{_show.transport().time(), 1.0 / (_step * _show.transport().clock().speed())}, 1);
        gpu.end(ScenePhase);
        const double scene = millisecondsSince(_marks.t);
        const auto t = Clock::now();
        _presenter.present();
        const double present = millisecondsSince(t);
        if (measured) {
            _figures.updateAllocations += _marks.afterUpdate - allocationsBefore;
            _figures.frameAllocations += allocationCount() - allocationsBefore;
            _figures.phases["update (CPU)"].add(_marks.update);
            _figures.phases["uploads (CPU)"].add(_marks.uploads);
            _figures.phases["particles (CPU)"].add(_marks.particles);
            _figures.phases[withOverlay ? "scene and overlay draw (CPU)" : "scene draw (CPU)"].add(scene);
            _figures.phases["present (CPU)"].add(present);
        }
    }

private:
    Quillmoor& _show;
    const RenderTarget& _target;
    Presenter& _presenter;
    float _step;
    ShowFigures& _figures;
    FrameMarks _marks;
};

// The capture run: the same frames drawn alone, then captured whole (drawn, read back,
// converted, encoded, with their sound mixed), then drawn alone again; the drawing's rate is
// that of the two runs around the capture together, as they share its load. False when the
// capture failed.
bool measureCapture(Quillmoor& show, const ShowBenchOptions& options, FrameMarks& marks, ShowFigures& figures)
{
    const int fps = static_cast<int>(std::lround(1.0 / options.step));
    const StepGrid grid = StepGrid::through(options.from, fps);
    const std::int64_t first = grid.stepAt(options.from);
    const RenderTarget drawTarget(options.width, options.height, options.samples);
    Presenter drawPresenter(drawTarget);
    const auto drawOnly = [&]() {
        const auto t = Clock::now();
        const double cpu = processMilliseconds();
        for (int k = 0; k < options.captureFrames; ++k) {
            drawTarget.bind();
            show.drawAt(grid, first + k);
            drawPresenter.present();
        }
        drawPresenter.finish();
        figures.drawOnlyCpu += processMilliseconds() - cpu;
        return millisecondsSince(t) / 1000.0;
    };
    const double drawnBefore = drawOnly();
    CaptureOptions captureOptions;
    captureOptions.file
        = (std::filesystem::temp_directory_path() / ("show_bench_capture_" + std::to_string(getpid()) + ".mp4"))
              .string();
    captureOptions.fps = fps;
    captureOptions.from = options.from;
    captureOptions.to = options.from + static_cast<double>(options.captureFrames) / fps;
    // The capture's stage line is the benchmark's; its other lines are not.
    Log::Sink previous = Log::setSink([&figures](Log::Level, std::string_view text) {
        if (text.starts_with("Capture stages")) {
            figures.captureStages = text;
        }
    });
    Capture capture(captureOptions, options.width, options.height, options.samples);
    // From the first frame's pose: the mix's start-up (reading the music) is not the frames'.
    marks.keepPosedCpu = true;
    const bool captured = capture.open() && capture.run(show) == 0;
    figures.captureCpu = processMilliseconds() - marks.posedCpu;
    Log::setSink(std::move(previous));
    std::filesystem::remove(captureOptions.file);
    if (!captured) {
        return false;
    }
    figures.captureSeconds = capture.framesSeconds();
    figures.drawOnlySeconds = (drawnBefore + drawOnly()) / 2.0;
    figures.drawOnlyCpu /= 2.0;
    return true;
}

// The show, at `points` moments spread from --from to its last camera key: its frames measured,
// then the floors and the programs' variants over the very same frames.
void measureShow(Quillmoor& show, const ShowBenchOptions& options, ShowFrames& frames, FloorFrames& floors,
                 ProgramVariants& variants, Presenter& presenter, ShowFigures& figures)
{
    const bool overlay = options.overlay;
    const auto overlaidFrame = [overlay](int i) { return overlay && (i / OverlayRun) % 2 == 1; };
    const GpuTimer unmeasured(GpuPhases);
    const AnimationTrack& cameraTrack = show.script().cameraTrack();
    const float end = cameraTrack.times.empty() ? options.from : cameraTrack.times.back();
    const int perPoint = options.frames / options.points;
    std::vector<FrameState> states;
    for (int point = 0; point < options.points; ++point) {
        const float moment = options.points == 1 ? options.from
                                                 : options.from
                                                       + (end - options.from) * static_cast<float>(point)
                                                             / static_cast<float>(options.points);
        show.seek(moment);
        frames.draw(unmeasured, false, false);
        const int count = point + 1 == options.points ? options.frames - perPoint * point : perPoint;
        // Timer results are read once a run of frames is done, so that reading them never
        // makes a frame wait for the GPU.
        std::vector<std::unique_ptr<GpuTimer>> timers;
        for (int i = 0; i < count; ++i) {
            timers.push_back(std::make_unique<GpuTimer>(GpuPhases));
        }
        FrameLaps laps;
        for (int i = 0; i < count; ++i) {
            const bool withOverlay = overlaidFrame(i);
            frames.draw(*timers[static_cast<std::size_t>(i)], true, withOverlay);
            const FrameLaps::Lap lap = laps.lap();
            // A frame waits for the one before it on the GPU, so the first frame of a run
            // with or without the overlay still carries the other kind.
            if (withOverlay && i % OverlayRun != 0) {
                figures.phases["whole frame with overlay"].add(lap.clock);
                figures.overlayFrameCpu.add(lap.cpu);
            } else if (!withOverlay && (!overlay || i % OverlayRun != 0)) {
                figures.phases["whole frame"].add(lap.clock);
                figures.frameCpu.add(lap.cpu);
            }
            states.push_back(
                {show.view().viewProjection, show.renderer().objectRecords(), show.renderer().boneMatrices()});
        }
        presenter.finish();
        figures.timerQueries = unmeasured.available();
        if (figures.timerQueries) {
            for (std::size_t i = 0; i < timers.size(); ++i) {
                figures.phases["particles (GPU)"].add(timers[i]->milliseconds(ParticlesPhase));
                figures.phases[overlaidFrame(static_cast<int>(i)) ? "scene and overlay draw (GPU)" : "scene draw (GPU)"]
                    .add(timers[i]->milliseconds(ScenePhase));
            }
        }
        floors.draw(states, figures);
        states.clear();
        variants.draw(
            moment, count, [&] { frames.draw(unmeasured, false, false); }, presenter, figures);
    }
}

// The window and context the show draws in.
GLFWwindow* openContext(const ShowBenchOptions& options)
{
    ContextParams params;
    params.title = "show_bench";
    // The overlay lays itself out for the window's size.
    if (options.overlay) {
        params.width = options.width;
        params.height = options.height;
    }
    ContextFailure failure = ContextFailure::None;
    return makeGlContext(params, failure);
}

// The show's start-up, and its overlay when one is measured.
void startShow(Quillmoor& show, GLFWwindow* context, const ShowBenchOptions& options)
{
    // The show's start-up lines are not the benchmark's.
    Log::Sink shown = Log::setSink([](Log::Level, std::string_view) {});
    show.init();
    Log::setSink(std::move(shown));
    if (options.overlay) {
        show.attachOverlay(context);
        show.overlay()->setOutlineShown(options.outline);
        // The show works its waveform out in the background; the frames measured carry it.
        for (int waited = 0; show.overlayState().waveform.empty() && waited < 1200; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const ShowBenchOptions options = parseShowBenchOptions(argc, argv);
    ShowFigures figures;
    figures.loadBefore = loadAverage();

    if (!glfwInit()) {
        std::cerr << "show_bench: glfwInit failed (is there a display?)" << std::endl;
        return 1;
    }
    // Made before the context, as the program makes the show before its window: the show
    // starts reading its model files at construction.
    const auto constructed = Clock::now();
    auto show = std::make_unique<Quillmoor>(ShowSettings(assetRoot() + "settings.ini"), options.width, options.height,
                                            false, options.samples, DeviceChoice::None);
    GLFWwindow* context = openContext(options);
    if (context == nullptr) {
        std::cerr << "show_bench: no GL 4.6 core context" << std::endl;
        return 1;
    }
    requireDriverCanDraw("show_bench", options);
    glfwSwapInterval(0);
    figures.renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    {
        const RenderTarget target(options.width, options.height, options.samples);
        Presenter presenter(target);
        const auto started = Clock::now();
        const double startedCpu = processMilliseconds();
        target.bind();
        startShow(*show, context, options);
        show->seek(options.from);
        ShowFrames frames(*show, target, presenter, options.step, figures);
        const GpuTimer unmeasured(GpuPhases);
        frames.draw(unmeasured, false, false);
        glFinish();
        figures.startup = millisecondsSince(started);
        figures.startupFromConstruction = millisecondsSince(constructed);
        figures.startupCpu = processMilliseconds() - startedCpu;

        FloorFrames floors(*show, target, presenter);
        figures.objects = floors.objects();
        {
            ProgramVariants variants(*show, options);
            figures.variantNames = variants.names();
            measureShow(*show, options, frames, floors, variants, presenter, figures);
        }
        if (options.captureFrames > 0) {
            frames.marks().gpu = &unmeasured;
            if (!measureCapture(*show, options, frames.marks(), figures)) {
                std::cerr << "show_bench: the capture run failed" << std::endl;
                return 1;
            }
        }
        show.reset();
    }
    glfwDestroyWindow(context);
    glfwTerminate();
    reportShowFigures(figures, options);
    return 0;
}
