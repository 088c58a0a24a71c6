#include "scene/importhelpers.h"
#include "scene/modelanswer.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The show's own model files, as the scene import lists them.
std::vector<std::string> shippedModels()
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(QUILLMOOR_ASSETS "/objects")) {
        const std::string path = entry.path().string();
        if (path.back() != '_') {
            paths.push_back(path);
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// What reading the models cost when the program ran assimp itself: the floor that the
// helpers are measured against. From the second iteration on, the reads reuse a warm
// heap, which a freshly started program (or helper) does not have; the ratio therefore
// overstates what the isolation costs at start-up.
void shippedModelsInProcess(benchmark::State& state)
{
    const std::vector<std::string> paths = shippedModels();
    for (auto _ : state) {
        for (const std::string& path : paths) {
            Assimp::Importer importer;
            benchmark::DoNotOptimize(importer.ReadFile(path, modelanswer::ImportFlags));
        }
    }
}

// The same models read in helper processes, handed back as assbin and read back: what the
// crash isolation costs at start-up (the scene is built from the files already read while
// the others are still being read, which this does not show).
void shippedModelsInHelpers(benchmark::State& state)
{
    const std::vector<std::string> paths = shippedModels();
    for (auto _ : state) {
        ImportHelpers helpers(paths);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const ImportOutcome outcome = helpers.take(i);
            const auto parts = modelanswer::sceneParts(outcome.body);
            if (outcome.kind != ImportOutcome::Kind::Scene || !parts) {
                state.SkipWithError(("no scene came back for " + paths[i] + ": " + outcome.body).c_str());
                return;
            }
            Assimp::Importer importer;
            benchmark::DoNotOptimize(
                importer.ReadFileFromMemory(parts->assbin.data(), parts->assbin.size(), 0, "assbin"));
        }
    }
}

BENCHMARK(shippedModelsInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(shippedModelsInHelpers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
