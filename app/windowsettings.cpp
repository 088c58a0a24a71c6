#include "app/windowsettings.h"

#include <INIReader.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A value beyond 32 bits keeps its side of the range instead of wrapping: a width of
// 2^32 + 1 is far too wide, not 1 pixel, and the window refuses it as such.
int integer(const INIReader& reader, const char* name, int fallback)
{
    const long value = reader.GetInteger("WindowParams", name, fallback);
    return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

WindowSettings readWindowSettings(const std::string& path)
{
    const INIReader reader(path);
    WindowSettings settings;
    settings.samples = integer(reader, "samples", settings.samples);
    settings.fullscreen = reader.GetBoolean("WindowParams", "fullscreen", settings.fullscreen);
    settings.height = integer(reader, "height", settings.height);
    settings.width = integer(reader, "width", settings.width);
    return settings;
}

std::optional<std::string> windowSizeProblem(const WindowSettings& settings, const std::string& path)
{
    for (const auto& [name, side] : {std::pair{"width", settings.width}, std::pair{"height", settings.height}}) {
        if (side < 1) {
            return std::string(name) + " = " + std::to_string(side) + " in " + path
                   + " can make no window: its sides must be at least 1 pixel.";
        }
    }
    return std::nullopt;
}
