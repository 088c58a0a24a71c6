/*
 * Turns the samples gathered during a run into text tables, a summary and one closing line of JSON
 * on standard output. The median whole frame and the medians of four floors are worked out once
 * and handed to each printer that needs them, so the tables and the JSON divide by the same
 * numbers. The printers share the number format set on std::cout before the first of them runs,
 * while the JSON is built in a stream of its own. Many lookups use operator[], which is why the
 * figures are passed without const.
 */
#include "showfigures.h"

#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

// The first three fields of /proc/loadavg, kept as text. If the file cannot be read the strings
// stay empty and the result is just the two spaces between them. It is called once before the run
// and once while the summary prints.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

namespace {

// The floors' whole frames, the yardsticks the show's frame is measured against.
struct Floors {
    // Medians in milliseconds, used as divisors. reportShowFigures fills the fields by position,
    // so their order here and in that initialiser must change together.
    double visible;
    double all;
    double clear;
    double textured;
};

// What the overlay adds to a frame: by the clock, in process CPU time and on the GPU.
struct OverlayCost {
    // Differences in milliseconds, filled by position in overlayCost. One can be negative when
    // noise outweighs the overlay's cost.
    double clock;
    double cpu;
    double gpu;
};

// Each figure is a median with the overlay less the median without it: 6.2 ms against 5.5 ms gives
// 0.7 ms. Without --overlay the clock figure is 0 minus the frame median and means nothing, so
// both printers test options.overlay before they use the result.
OverlayCost overlayCost(const ShowFigures& figures, double frameMedian)
{
    // Looked up without adding: a phase that was not measured must not show up in the JSON.
    const auto medianOf = [&figures](const std::string& name) {
        const auto found = figures.phases.find(name);
        return found == figures.phases.end() ? 0.0 : found->second.median();
    };
    return {medianOf("whole frame with overlay") - frameMedian,
            figures.overlayFrameCpu.median() - figures.frameCpu.median(),
            medianOf("scene and overlay draw (GPU)") - medianOf("scene draw (GPU)")};
}

void printTables(ShowFigures& figures, const ShowBenchOptions& options, const Floors& floors)
{
    // The format set by the caller applies here too, so a step of 1/60 s reads 0.017. std::left
    // and std::right stay in force until changed, but std::setw covers one item only, so each
    // column sets its width again.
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
    // The map is walked in order of name, not in the order the phases happen in a frame. Each row,
    // GPU phases included, is divided by the whole-frame median of the visible-geometry floor: a 2
    // ms phase over a 4 ms floor prints 0.500.
    for (const auto& [name, samples] : figures.phases) {
        std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << samples.median()
                  << std::setw(10) << samples.p95() << std::setw(14) << samples.median() / floors.visible << "\n";
    }
    std::cout << "\nfloors (whole frame, and the draw on the GPU)\n";
    // The last column comes from a second table under the same name: the floor's draw alone, in
    // GPU milliseconds, where the phase table above has a ratio.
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
    // The divisor is looked up in the very map being walked. That does not disturb the loop,
    // because the statement above has already looked up the same key and a std::map keeps its
    // iterators valid anyway. The visible-geometry row is divided by itself.
    for (const auto& [name, samples] : figures.floorsCpu) {
        std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << samples.median()
                  << std::setw(10) << samples.p95() << std::setw(14)
                  << samples.median() / figures.floorsCpu["visible geometry"].median() << "\n";
    }
}

void printSummary(ShowFigures& figures, const Floors& floors, double frameMedian)
{
    // Medians are in milliseconds, so 1000 over a 4 ms frame gives 250 frames a second, and a 6 ms
    // frame over a 4 ms floor is 1.5 times that floor. The allocation counts are totals over the
    // measured frames, not counts per frame.
    std::cout << "\n"
              << "whole frame: " << 1000.0 / frameMedian << " frames a second; " << frameMedian / floors.visible
              << " x the visible-geometry floor, " << frameMedian / floors.all << " x the all-geometry floor, "
              << frameMedian / floors.clear << " x the clear-only floor, " << frameMedian / floors.textured
              << " x the textured floor (process CPU: "
              << figures.frameCpu.median() / figures.floorsCpu["textured geometry"].median() << ")\n"
              << "culling: " << 100.0 * figures.culling.median() / frameMedian
              << " % of the frame; objects in view: median " << figures.visibleObjects.median() << " of "
              << figures.objects << "\n"
              << "allocations after the first frame: " << figures.updateAllocations << " in update and uploads, "
              << figures.frameAllocations << " in whole frames\n"
              << "load after: " << loadAverage() << "\n";
}

void printVariants(ShowFigures& figures, const Floors& floors)
{
    // Without variant frames there is no baseline to subtract from, so the whole section is left
    // out.
    if (figures.variantFrames.empty()) {
        return;
    }
    // The baseline comes from the variants' own turns, not from the show's measured frames, so
    // that what a variant saves is taken between frames drawn in turn.
    const double shipped = figures.variantFrames["as shipped"].median();
    const double shippedCpu = figures.variantCpu["as shipped"].median();
    std::cout << "\nthe scene's programs as shipped, with a part taken out or from --against, drawn in turn over "
                 "the same frames\n"
              << std::left << std::setw(28) << "variant" << std::right << std::setw(10) << "median ms" << std::setw(12)
              << "saves ms" << std::setw(10) << "CPU ms" << std::setw(12) << "saves CPU" << std::setw(12)
              << "/ textured\n";
    // Rows follow the list of names, which keeps the order the variants were given in rather than
    // sorting them. A 4.2 ms variant against 5.0 ms as shipped saves 0.8 ms; a negative saving
    // means the variant was slower.
    for (const auto& name : figures.variantNames) {
        const double median = figures.variantFrames[name].median();
        const double cpu = figures.variantCpu[name].median();
        // The last column is 11 wide against 12 in the heading because the heading's text carries
        // its newline inside the padded string, which uses up one place.
        std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << median << std::setw(12)
                  << shipped - median << std::setw(10) << cpu << std::setw(12) << shippedCpu - cpu << std::setw(11)
                  << median / floors.textured << "\n";
    }
}

void printCaptureAndOverlay(const ShowFigures& figures, const ShowBenchOptions& options, const OverlayCost& overlay)
{
    // Held as a double so that the divisions below are not whole-number ones. With 300 frames, 2.0
    // s of drawing and 2.5 s of capture, the rates are 150 and 120 frames a second and the ratio
    // is 0.8.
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
    // The budget is tested on the GPU difference alone, and exactly 1 ms already counts as over.
    if (options.overlay) {
        std::cout << (options.outline ? "overlay with its outline open" : "overlay")
                  << " (frames with it less frames without): " << overlay.clock << " ms by the clock, " << overlay.cpu
                  << " ms of process CPU time, " << overlay.gpu << " ms of scene draw on the GPU ("
                  << (overlay.gpu < 1.0 ? "within" : "over") << " the 1 ms budget)\n";
    }
}

void printJson(ShowFigures& figures, const ShowBenchOptions& options, const Floors& floors, double frameMedian,
               const OverlayCost& overlay)
{
    const double capturedFrames = options.captureFrames;
    std::ostringstream json;
    // A separate stream gives the JSON four decimals and leaves the three of std::cout alone. The
    // text ends by opening the phases object, which the string after the first table closes.
    json << std::fixed << std::setprecision(4) << "{\"label\":\"" << options.label << "\",\"renderer\":\""
         << figures.renderer << "\",\"width\":" << options.width << ",\"height\":" << options.height
         << ",\"samples\":" << options.samples << ",\"frames\":" << options.frames << ",\"from\":" << options.from
         << ",\"points\":" << options.points << ",\"step\":" << options.step << ",\"load\":\"" << figures.loadBefore
         << "\",\"startup_ms\":" << figures.startup
         << ",\"startup_from_construction_ms\":" << figures.startupFromConstruction
         << ",\"startup_cpu_ms\":" << figures.startupCpu << ",\"phases\":{";
    // Writes only the members of an object; the caller writes the braces around them. The comma
    // goes before each entry but the first, so an empty table leaves a valid empty object. The
    // names used in the tables become the keys, so renaming a phase also changes the JSON.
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
         << ",\"ratios\":{\"visible\":" << frameMedian / floors.visible << ",\"all\":" << frameMedian / floors.all
         << ",\"clear\":" << frameMedian / floors.clear << ",\"textured\":" << frameMedian / floors.textured
         << ",\"textured_cpu\":" << figures.frameCpu.median() / figures.floorsCpu["textured geometry"].median()
         << ",\"visible_cpu\":" << figures.frameCpu.median() / figures.floorsCpu["visible geometry"].median()
         << ",\"all_cpu\":" << figures.frameCpu.median() / figures.floorsCpu["all geometry"].median()
         << "},\"fps\":" << 1000.0 / frameMedian << ",\"allocations\":{\"update\":" << figures.updateAllocations
         << ",\"frame\":" << figures.frameAllocations << "}";
    // The capture and overlay objects are there only when those runs were asked for, so a reader
    // of the line must allow for their absence. Each brings its own leading comma.
    if (options.captureFrames > 0) {
        json << ",\"capture\":{\"frames\":" << options.captureFrames
             << ",\"drawing_fps\":" << capturedFrames / figures.drawOnlySeconds
             << ",\"capture_fps\":" << capturedFrames / figures.captureSeconds
             << ",\"ratio\":" << figures.drawOnlySeconds / figures.captureSeconds
             << ",\"drawing_cpu_ms\":" << figures.drawOnlyCpu / capturedFrames
             << ",\"capture_cpu_ms\":" << figures.captureCpu / capturedFrames << "}";
    }
    if (options.overlay) {
        json << ",\"overlay\":{\"outline\":" << (options.outline ? "true" : "false") << ",\"clock\":" << overlay.clock
             << ",\"cpu\":" << overlay.cpu << ",\"gpu\":" << overlay.gpu << "}";
    }
    json << "}";
    std::cout << json.str() << std::endl;
}

} // namespace

void reportShowFigures(ShowFigures& figures, const ShowBenchOptions& options)
{
    // With --overlay this holds only frames drawn without it, and leaves out the first of each run
    // of four, so the ratios below describe the show alone.
    const double frameMedian = figures.phases["whole frame"].median();
    const Floors floors{figures.floors["visible geometry"].median(), figures.floors["all geometry"].median(),
                        figures.floors["clear only"].median(), figures.floors["textured geometry"].median()};
    const OverlayCost overlay = overlayCost(figures, frameMedian);
    // Set before the first printer, as none of them sets a precision on std::cout. The JSON is
    // printed last so that it stays the final line of the output.
    std::cout << std::fixed << std::setprecision(3);
    printTables(figures, options, floors);
    printSummary(figures, floors, frameMedian);
    printVariants(figures, floors);
    printCaptureAndOverlay(figures, options, overlay);
    printJson(figures, options, floors, frameMedian, overlay);
}
