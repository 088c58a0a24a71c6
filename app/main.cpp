#include "app/quillmoor.h"
#include "app/windowsettings.h"
#include "engine/assetroot.h"

#include <iostream>
#include <memory>

int main()
{
    const WindowSettings settings = readWindowSettings(assetRoot + "settings.ini");
    auto show = std::make_unique<Quillmoor>(settings.width, settings.height, settings.fullscreen, settings.samples);
    int exitCode = 0;
    if (!show->run()) {
        // Leave the message on screen until the user has read it.
        std::cin.get();
        exitCode = 1;
    }
    show.reset();
    return exitCode;
}
