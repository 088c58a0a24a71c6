#include "app/musicsettings.h"

#include "engine/numbertext.h"
#include "log/log.h"

#include <INIReader.h>

#include <cmath>

namespace {

// One line for a value that cannot mean what it says: the setting, its value as written, what
// it must be and what is used instead.
void report(const INIReader& reader, const std::string& section, const char* name, const std::string& settingsPath,
            const char* rule, const std::string& instead)
{
    Log::error() << name << " = " << firstValue(reader.Get(section, name, "")) << " in [" << section << "] of "
                 << settingsPath << " is not " << rule << "; " << instead << ".";
}

std::optional<Tempo> readTempo(const INIReader& reader, const std::string& section, const std::string& settingsPath)
{
    if (!reader.HasValue(section, "beatsPerMinute")) {
        return std::nullopt;
    }
    Tempo tempo;
    const std::optional<double> beatsPerMinute = finiteNumber(firstValue(reader.Get(section, "beatsPerMinute", "")));
    if (!beatsPerMinute || !(*beatsPerMinute >= MinimumBeatsPerMinute && *beatsPerMinute <= MaximumBeatsPerMinute)) {
        report(reader, section, "beatsPerMinute", settingsPath, "a number from 1 to 1000",
               "the track has no beat grid");
        return std::nullopt;
    }
    tempo.beatsPerMinute = *beatsPerMinute;
    if (reader.HasValue(section, "beatsPerBar")) {
        const std::optional<long long> beatsPerBar = wholeNumber(firstValue(reader.Get(section, "beatsPerBar", "")));
        if (beatsPerBar && *beatsPerBar >= 1 && *beatsPerBar <= 64) {
            tempo.beatsPerBar = static_cast<int>(*beatsPerBar);
        } else {
            report(reader, section, "beatsPerBar", settingsPath, "a whole number from 1 to 64",
                   "using " + std::to_string(tempo.beatsPerBar));
        }
    }
    if (reader.HasValue(section, "firstBeat")) {
        const std::optional<double> firstBeat = finiteNumber(firstValue(reader.Get(section, "firstBeat", "")));
        if (firstBeat && std::abs(*firstBeat) <= 3600.0) {
            tempo.firstBeat = *firstBeat;
        } else {
            report(reader, section, "firstBeat", settingsPath, "a number of seconds from -3600 to 3600", "using 0");
        }
    }
    return tempo;
}

} // namespace

MusicTempos readMusicTempos(const std::string& settingsPath)
{
    const INIReader reader(settingsPath);
    return {readTempo(reader, "FirstTrack", settingsPath), readTempo(reader, "SecondTrack", settingsPath)};
}
