#include "app/musicsettings.h"

#include "log/log.h"

#include <INIReader.h>

#include <cmath>

namespace {

std::optional<Tempo> readTempo(const INIReader& reader, const std::string& section, const std::string& settingsPath)
{
    if (!reader.HasValue(section, "beatsPerMinute")) {
        return std::nullopt;
    }
    Tempo tempo;
    tempo.beatsPerMinute = reader.GetReal(section, "beatsPerMinute", 0.0);
    const long beatsPerBar = reader.GetInteger(section, "beatsPerBar", tempo.beatsPerBar);
    tempo.firstBeat = reader.GetReal(section, "firstBeat", tempo.firstBeat);
    if (!(tempo.beatsPerMinute > 0.0 && tempo.beatsPerMinute < 1e6) || beatsPerBar < 1 || beatsPerBar > 64
        || !(std::abs(tempo.firstBeat) <= 3600.0)) {
        Log::error() << "[" << section << "] in " << settingsPath
                     << " needs a positive beatsPerMinute, 1 to 64 beatsPerBar and a firstBeat within an hour; the "
                        "track has no beat grid.";
        return std::nullopt;
    }
    tempo.beatsPerBar = static_cast<int>(beatsPerBar);
    return tempo;
}

} // namespace

MusicTempos readMusicTempos(const std::string& settingsPath)
{
    const INIReader reader(settingsPath);
    return {readTempo(reader, "FirstTrack", settingsPath), readTempo(reader, "SecondTrack", settingsPath)};
}
