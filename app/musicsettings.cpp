/*
 * Turns the text of a settings file into the music plan and the tracks' tempos. Each public
 * function parses the text anew, so they share no state and can be called in any order. An absent
 * key is passed over in silence and an unusable one is logged, but neither ends the reading: the
 * caller gets a result in both cases.
 */
#include "app/musicsettings.h"

#include "engine/numbertext.h"
#include "log/log.h"
#include "script/animationscript.h"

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

// Without a usable rate the other two keys are not looked at: beatsPerMinute = 0.5 gives no tempo,
// whatever they say. With one, a bad value in either of them costs only that value.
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
        // The range is checked before the cast, so a huge number is refused rather than cut down
        // to fit an int.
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

// A missing key leaves the caller's default in `file`; a key with nothing after it overwrites that
// default with an empty name.
void readFile(const INIReader& reader, const std::string& section, std::string& file)
{
    if (reader.HasValue(section, "file")) {
        file = reader.Get(section, "file", file);
    }
}

// A time of the timeline: a number of seconds from 0 on, or `fallback` with a line.
float readMoment(const INIReader& reader, const char* name, float fallback, const std::string& settingsPath)
{
    if (!reader.HasValue("Timeline", name)) {
        return fallback;
    }
    // Text that is no number comes back as -1, which the check below refuses like a written
    // negative. That check negates a range so that NaN, which fails every ordered comparison, is
    // refused too.
    const double value = reader.GetReal("Timeline", name, -1.0);
    if (!(value >= 0.0 && value < 1e7)) {
        Log::error() << name << " = " << reader.Get("Timeline", name, "") << " in " << settingsPath
                     << " is not a time in seconds from 0 on; using " << fallback << ".";
        return fallback;
    }
    return static_cast<float>(value);
}

} // namespace

MusicPlan musicPlanIn(const std::string& text, const std::string& settingsPath)
{
    const INIReader reader(text.data(), text.size());
    MusicPlan plan;
    readFile(reader, "FirstTrack", plan.firstFile);
    readFile(reader, "SecondTrack", plan.secondFile);
    // An untouched plan holds the shipped values, still at hand once those in `plan` are
    // overwritten.
    const MusicPlan shipped;
    plan.fadeStart = readMoment(reader, "fadeStart", shipped.fadeStart, settingsPath);
    plan.fadeEnd = readMoment(reader, "fadeEnd", shipped.fadeEnd, settingsPath);
    plan.finaleStart = readMoment(reader, "finaleStart", shipped.finaleStart, settingsPath);
    // Equal times pass, such as 180, 180 and 180 for a second track that follows at once. The
    // fallbacks are already in, so a single valid key can clash with a shipped time. All three
    // then go back together, because resetting one alone could leave the others out of order.
    if (!(plan.fadeStart <= plan.fadeEnd && plan.fadeEnd <= plan.finaleStart)) {
        Log::error() << "[Timeline] in " << settingsPath << " needs fadeStart <= fadeEnd <= finaleStart, not "
                     << plan.fadeStart << ", " << plan.fadeEnd << " and " << plan.finaleStart
                     << "; using the shipped show's " << shipped.fadeStart << ", " << shipped.fadeEnd << " and "
                     << shipped.finaleStart << ".";
        plan.fadeStart = shipped.fadeStart;
        plan.fadeEnd = shipped.fadeEnd;
        plan.finaleStart = shipped.finaleStart;
    }
    if (reader.HasValue("Timeline", "end")) {
        const double end = reader.GetReal("Timeline", "end", 0.0);
        if (end > 0.0 && end < 1e7) {
            plan.end = end;
        } else {
            Log::error() << "end = " << reader.Get("Timeline", "end", "") << " in " << settingsPath
                         << " is not a time in seconds after 0; the show ends with its music.";
        }
    }
    return plan;
}

MusicTempos musicTemposIn(const std::string& text, const std::string& settingsPath)
{
    const INIReader reader(text.data(), text.size());
    return {readTempo(reader, "FirstTrack", settingsPath), readTempo(reader, "SecondTrack", settingsPath)};
}

// Looks only for the key: beatsPerMinute = 0 gives true here, though readTempo makes no tempo of
// it.
bool namesTempoIn(const std::string& text, const std::string& section)
{
    return INIReader(text.data(), text.size()).HasValue(section, "beatsPerMinute");
}
