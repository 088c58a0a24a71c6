#include "app/capture.h"
#include "app/commandline.h"
#include "app/quillmoor.h"
#include "app/windowsettings.h"
#include "engine/assetroot.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

int play()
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

} // namespace

int main(int argc, char** argv)
{
    const CommandLine command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.mode) {
    case CommandLine::Mode::Invalid:
        std::cerr << "quillmoor: " << command.error << "\n" << usageLine() << std::endl;
        return 2;
    case CommandLine::Mode::Help:
        std::cout << helpText() << std::flush;
        return 0;
    case CommandLine::Mode::Capture:
        return Capture(command.capture).run();
    case CommandLine::Mode::Play:
        break;
    }
    return play();
}
