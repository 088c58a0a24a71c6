#pragma once

#include "benchfigures.h"
#include "showbenchoptions.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// What one run of the show benchmark measured.
struct ShowFigures {
    std::string renderer;
    // The machine's load averages before the run.
    std::string loadBefore;
    // Each phase of a frame, the floors' whole frames, their draws on the GPU and their CPU time.
    std::map<std::string, Samples> phases;
    std::map<std::string, Samples> floors;
    std::map<std::string, Samples> floorDraws;
    std::map<std::string, Samples> floorsCpu;
    Samples frameCpu;
    Samples overlayFrameCpu;
    Samples culling;
    Samples visibleObjects;
    std::size_t objects = 0;
    std::size_t updateAllocations = 0;
    std::size_t frameAllocations = 0;
    double startup = 0.0;
    double startupFromConstruction = 0.0;
    double startupCpu = 0.0;
    bool timerQueries = false;
    double drawOnlySeconds = 0.0;
    double captureSeconds = 0.0;
    // Process CPU time of the whole run, for drawing only the mean of its two runs.
    double drawOnlyCpu = 0.0;
    double captureCpu = 0.0;
    std::string captureStages;
    std::map<std::string, Samples> variantFrames;
    std::map<std::string, Samples> variantCpu;
    std::vector<std::string> variantNames;
};

// The machine's load averages, as /proc/loadavg gives them.
std::string loadAverage();

// The figures as a table of ratios to the floors, then one line of JSON.
void reportShowFigures(ShowFigures& figures, const ShowBenchOptions& options);
