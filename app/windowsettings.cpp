/*
 * Turns the window section of the settings text into a WindowSettings. Each field starts at its
 * default, which is handed to the reading function as the fallback: an absent key returns it
 * silently, an unreadable value returns it after an error line. A number that reads well but makes
 * no sense as a size passes through here unchanged, and windowSizeProblem explains it afterwards.
 */
#include "app/windowsettings.h"

#include "engine/numbertext.h"
#include "log/log.h"

#include <INIReader.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

namespace {

constexpr const char* Section = "WindowParams";

// `rule` completes the words "is not" and `instead` is the value used: samples = abc gives
// "samples = abc in (path) is not a whole number; using 1."
void report(const INIReader& reader, const char* name, const std::string& path, const char* rule,
            const std::string& instead)
{
    Log::error() << name << " = " << firstValue(reader.Get(Section, name, "")) << " in " << path << " is not " << rule
                 << "; using " << instead << ".";
}

// The window's numbers have always been read as C's strtol reads them with base 0 (0x400 is
// 1024, 010 is eight), and settings files rely on it; what is not wholly such a number is said.
std::optional<long long> cInteger(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // A number too long even for 64 bits comes back as the nearest limit, so it keeps its sign for
    // the clamp in integer().
    const long long value = std::strtoll(start, &end, 0);
    // When no digits were read, end stays at start. Blanks and tabs may follow the number, but
    // "12px" leaves "px" and is refused.
    if (end == start || std::string_view(end).find_first_not_of(" \t") != std::string_view::npos) {
        return std::nullopt;
    }
    return value;
}

// A value beyond 32 bits keeps its side of the range instead of wrapping: a width of
// 2^32 + 1 is far too wide, not 1 pixel, and the window refuses it as such.
int integer(const INIReader& reader, const char* name, int fallback, const std::string& path)
{
    if (!reader.HasValue(Section, name)) {
        return fallback;
    }
    const std::optional<long long> value = cInteger(firstValue(reader.Get(Section, name, "")));
    if (!value) {
        report(reader, name, path, "a whole number", std::to_string(fallback));
        return fallback;
    }
    return static_cast<int>(
        std::clamp<long long>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool truth(const INIReader& reader, const char* name, bool fallback, const std::string& path)
{
    if (!reader.HasValue(Section, name)) {
        return fallback;
    }
    std::string word = firstValue(reader.Get(Section, name, ""));
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes beyond ASCII.
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    // The count must match the entries: a larger one would add pairs of an empty word and false,
    // and an empty value would then read as false.
    constexpr std::array<std::pair<std::string_view, bool>, 8> Words{{{"true", true},
                                                                      {"yes", true},
                                                                      {"on", true},
                                                                      {"1", true},
                                                                      {"false", false},
                                                                      {"no", false},
                                                                      {"off", false},
                                                                      {"0", false}}};
    for (const auto& [spelled, value] : Words) {
        if (word == spelled) {
            return value;
        }
    }
    // Only a whole word matches, so "2" or "yes please" ends here.
    report(reader, name, path, "true or false", fallback ? "true" : "false");
    return fallback;
}

} // namespace

WindowSettings windowSettingsIn(const std::string& text, const std::string& path)
{
    const INIReader reader(text.data(), text.size());
    WindowSettings settings;
    // Passing the field as its own fallback keeps the defaults in one place, the struct. The order
    // of these calls is the order in which bad values are logged.
    settings.samples = integer(reader, "samples", settings.samples, path);
    settings.fullscreen = truth(reader, "fullscreen", settings.fullscreen, path);
    settings.height = integer(reader, "height", settings.height, path);
    settings.width = integer(reader, "width", settings.width, path);
    return settings;
}

std::optional<std::string> windowSizeProblem(const WindowSettings& settings, const std::string& path)
{
    // Width is looked at first and only the first bad side is named: 0 by -5 reports the width
    // alone.
    for (const auto& [name, side] : {std::pair{"width", settings.width}, std::pair{"height", settings.height}}) {
        if (side < 1) {
            return std::string(name) + " = " + std::to_string(side) + " in " + path
                   + " can make no window: its sides must be at least 1 pixel.";
        }
    }
    return std::nullopt;
}
