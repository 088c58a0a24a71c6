#include "showfigures.h"

#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void reportShowFigures(ShowFigures& figures, const ShowBenchOptions& options)
{
    const Samples& whole = figures.phases["whole frame"];
    const double visibleFloor = figures.floors["visible geometry"].median();
    const double allFloor = figures.floors["all geometry"].median();
    const double clearFloor = figures.floors["clear only"].median();
    const double texturedFloor = figures.floors["textured geometry"].median();
    const double frameMedian = whole.median();
    std::cout << std::fixed << std::setprecision(3);
    std::cout << "Quillmoor show benchmark on " << figures.renderer << "\n"
              << options.width << "x" << options.height << ", " << options.samples << " samples, " << options.frames
              << " frames at steps of " << options.step << " s from " << options.from << " s over " << options.points
              << " point(s); GPU timer queries: " << (figures.timerQueries ? "yes" : "no") << "; load "
              << figures.loadBefore << "\n"
              << "start-up (init to the first frame finished): " << figures.startup << " ms, " << figures.startupCpu
              << " ms of process CPU time; " << figures.startupFromConstruction
              << " ms from the show's construction, with the context made in between\n\n"
              << std::left << std::setw(28) << "phase" << std::right << std::setw(10) << "median ms" << std::setw(10)
              << "p95 ms" << std::setw(14) << "/ visible"
              << "\n";
    for (const auto& [name, samples] : figures.phases) {
        std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << samples.median()
                  << std::setw(10) << samples.p95() << std::setw(14) << samples.median() / visibleFloor << "\n";
    }
    std::cout << "\nfloors (whole frame, and the draw on the GPU)\n";
    for (const auto& [name, samples] : figures.floors) {
        std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << samples.median()
                  << std::setw(10) << samples.p95() << std::setw(14) << figures.floorDraws[name].median() << " GPU\n";
    }
    std::cout << std::left << std::setw(28) << "culling (CPU)" << std::right << std::setw(10)
              << figures.culling.median() << std::setw(10) << figures.culling.p95() << "\n\n"
              << "process CPU time per frame (all threads; steadier than the clock on a busy machine)\n"
              << std::left << std::setw(28) << "show" << std::right << std::setw(10) << figures.frameCpu.median()
              << std::setw(10) << figures.frameCpu.p95() << std::setw(14)
              << figures.frameCpu.median() / figures.floorsCpu["visible geometry"].median() << "\n";
    for (const auto& [name, samples] : figures.floorsCpu) {
        std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << samples.median()
                  << std::setw(10) << samples.p95() << std::setw(14)
                  << samples.median() / figures.floorsCpu["visible geometry"].median() << "\n";
    }
    std::cout << "\n"
              << "whole frame: " << 1000.0 / frameMedian << " frames a second; " << frameMedian / visibleFloor
              << " x the visible-geometry floor, " << frameMedian / allFloor << " x the all-geometry floor, "
              << frameMedian / clearFloor << " x the clear-only floor, " << frameMedian / texturedFloor
              << " x the textured floor (process CPU: "
              << figures.frameCpu.median() / figures.floorsCpu["textured geometry"].median() << ")\n"
              << "culling: " << 100.0 * figures.culling.median() / frameMedian
              << " % of the frame; objects in view: median " << figures.visibleObjects.median() << " of "
              << figures.objects << "\n"
              << "allocations after the first frame: " << figures.updateAllocations << " in update and uploads, "
              << figures.frameAllocations << " in whole frames\n"
              << "load after: " << loadAverage() << "\n";
    // Looked up without adding: a phase that was not measured must not show up in the JSON.
    const auto medianOf = [&figures](const std::string& name) {
        const auto found = figures.phases.find(name);
        return found == figures.phases.end() ? 0.0 : found->second.median();
    };
    if (!figures.variantFrames.empty()) {
        const double shipped = figures.variantFrames["as shipped"].median();
        const double shippedCpu = figures.variantCpu["as shipped"].median();
        std::cout << "\nthe scene's programs as shipped, with a part taken out or from --against, drawn in turn over "
                     "the same frames\n"
                  << std::left << std::setw(28) << "variant" << std::right << std::setw(10) << "median ms"
                  << std::setw(12) << "saves ms" << std::setw(10) << "CPU ms" << std::setw(12) << "saves CPU"
                  << std::setw(12) << "/ textured\n";
        for (const auto& name : figures.variantNames) {
            const double median = figures.variantFrames[name].median();
            const double cpu = figures.variantCpu[name].median();
            std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << median << std::setw(12)
                      << shipped - median << std::setw(10) << cpu << std::setw(12) << shippedCpu - cpu << std::setw(11)
                      << median / texturedFloor << "\n";
        }
    }
    const double capturedFrames = options.captureFrames;
    if (options.captureFrames > 0) {
        std::cout << "capture of " << options.captureFrames << " frames from " << options.from << " s: drawing only "
                  << capturedFrames / figures.drawOnlySeconds << " frames a second, the whole capture "
                  << capturedFrames / figures.captureSeconds << " frames a second ("
                  << figures.drawOnlySeconds / figures.captureSeconds
                  << " of drawing only); process CPU a frame: drawing only " << figures.drawOnlyCpu / capturedFrames
                  << " ms, the whole capture " << figures.captureCpu / capturedFrames << " ms\n"
                  << figures.captureStages << "\n";
    }
    const double overlayCost = medianOf("whole frame with overlay") - frameMedian;
    const double overlayCpuCost = figures.overlayFrameCpu.median() - figures.frameCpu.median();
    const double overlayGpuCost = medianOf("scene and overlay draw (GPU)") - medianOf("scene draw (GPU)");
    if (options.overlay) {
        std::cout << (options.outline ? "overlay with its outline open" : "overlay")
                  << " (frames with it less frames without): " << overlayCost << " ms by the clock, " << overlayCpuCost
                  << " ms of process CPU time, " << overlayGpuCost << " ms of scene draw on the GPU ("
                  << (overlayGpuCost < 1.0 ? "within" : "over") << " the 1 ms budget)\n";
    }

    std::ostringstream json;
    json << std::fixed << std::setprecision(4) << "{\"label\":\"" << options.label << "\",\"renderer\":\""
         << figures.renderer << "\",\"width\":" << options.width << ",\"height\":" << options.height
         << ",\"samples\":" << options.samples << ",\"frames\":" << options.frames << ",\"from\":" << options.from
         << ",\"points\":" << options.points << ",\"step\":" << options.step << ",\"load\":\"" << figures.loadBefore
         << "\",\"startup_ms\":" << figures.startup
         << ",\"startup_from_construction_ms\":" << figures.startupFromConstruction
         << ",\"startup_cpu_ms\":" << figures.startupCpu << ",\"phases\":{";
    const auto entries = [&json](const std::map<std::string, Samples>& table) {
        bool first = true;
        for (const auto& [name, samples] : table) {
            json << (first ? "" : ",") << "\"" << name << "\":{\"median\":" << samples.median()
                 << ",\"p95\":" << samples.p95() << "}";
            first = false;
        }
    };
    entries(figures.phases);
    json << "},\"floors\":{";
    entries(figures.floors);
    json << "},\"floor_draws\":{";
    entries(figures.floorDraws);
    json << "},\"floors_cpu\":{";
    entries(figures.floorsCpu);
    json << "},\"frame_cpu\":{\"median\":" << figures.frameCpu.median() << ",\"p95\":" << figures.frameCpu.p95() << "}";
    json << ",\"culling\":{\"median\":" << figures.culling.median() << ",\"p95\":" << figures.culling.p95() << "}"
         << ",\"objects\":" << figures.objects << ",\"visible_objects\":" << figures.visibleObjects.median()
         << ",\"ratios\":{\"visible\":" << frameMedian / visibleFloor << ",\"all\":" << frameMedian / allFloor
         << ",\"clear\":" << frameMedian / clearFloor << ",\"textured\":" << frameMedian / texturedFloor
         << ",\"textured_cpu\":" << figures.frameCpu.median() / figures.floorsCpu["textured geometry"].median()
         << ",\"visible_cpu\":" << figures.frameCpu.median() / figures.floorsCpu["visible geometry"].median()
         << ",\"all_cpu\":" << figures.frameCpu.median() / figures.floorsCpu["all geometry"].median()
         << "},\"fps\":" << 1000.0 / frameMedian << ",\"allocations\":{\"update\":" << figures.updateAllocations
         << ",\"frame\":" << figures.frameAllocations << "}";
    if (options.captureFrames > 0) {
        json << ",\"capture\":{\"frames\":" << options.captureFrames
             << ",\"drawing_fps\":" << capturedFrames / figures.drawOnlySeconds
             << ",\"capture_fps\":" << capturedFrames / figures.captureSeconds
             << ",\"ratio\":" << figures.drawOnlySeconds / figures.captureSeconds
             << ",\"drawing_cpu_ms\":" << figures.drawOnlyCpu / capturedFrames
             << ",\"capture_cpu_ms\":" << figures.captureCpu / capturedFrames << "}";
    }
    if (options.overlay) {
        json << ",\"overlay\":{\"outline\":" << (options.outline ? "true" : "false") << ",\"clock\":" << overlayCost
             << ",\"cpu\":" << overlayCpuCost << ",\"gpu\":" << overlayGpuCost << "}";
    }
    json << "}";
    std::cout << json.str() << std::endl;
}
