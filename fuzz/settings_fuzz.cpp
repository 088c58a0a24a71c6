// Feeds arbitrary text, as a settings file, to the readers of the settings file.
#include "app/showsettings.h"
#include "log/log.h"
#include "script/animationscript.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The readers take a path, so every input passes through a scratch file of this process.
const std::filesystem::path& scratchPath()
{
    static const std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("quillmoor_settings_fuzz_" + std::to_string(getpid()) + ".ini");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Rejected tick rates are reported; keep the fuzzer's log readable.
    Log::setSink([](Log::Level, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream file(scratchPath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Every part as the show takes it from one reading of the file.
    const ShowSettings settings(scratchPath().string());
    std::filesystem::remove(scratchPath());
    const AnimationSettings& animation = settings.animation();
    const MusicTempos& tempos = settings.tempos();
    // Whatever tempo is taken, the grid over the shipped music's timeline answers everywhere.
    const BeatGrid grid(MusicTimeline(48.0, 72.0), tempos);
    for (const double time : {-5.0, 0.0, 47.99, 100.0, 231.0, 250.0, 400.0}) {
        grid.text(time);
        const auto beat = grid.nearestBeat(time);
        if (beat && !std::isfinite(*beat)) {
            std::fprintf(stderr, "BeatGrid::nearestBeat gave %g at %g\n", *beat, time);
            std::abort();
        }
    }
    // The show divides every script time by the tick rate and advances its clock by the
    // speed from the offset: none of them may come back as an infinity or a NaN.
    const bool usable = std::isfinite(animation.ticksPerSecond) && animation.ticksPerSecond > 0.0f
                        && std::isfinite(animation.speed) && std::isfinite(animation.timeOffset);
    if (!usable) {
        std::fprintf(stderr, "the settings passed on speed %g, timeOffset %g, ticksPerSecond %g\n",
                     static_cast<double>(animation.speed), static_cast<double>(animation.timeOffset),
                     static_cast<double>(animation.ticksPerSecond));
        std::abort();
    }
    return 0;
}
