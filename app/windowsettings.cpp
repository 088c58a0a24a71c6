#include "app/windowsettings.h"

#include <INIReader.h>

WindowSettings readWindowSettings(const std::string& path)
{
    const INIReader reader(path);
    WindowSettings settings;
    settings.samples = static_cast<int>(reader.GetInteger("WindowParams", "samples", settings.samples));
    settings.fullscreen = reader.GetBoolean("WindowParams", "fullscreen", settings.fullscreen);
    settings.height = static_cast<int>(reader.GetInteger("WindowParams", "height", settings.height));
    settings.width = static_cast<int>(reader.GetInteger("WindowParams", "width", settings.width));
    return settings;
}
