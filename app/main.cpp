#include "app/commandline.h"
#include "app/newshow.h"
#include "app/quillmoor.h"
#include "app/showfolder.h"
#include "app/showmodels.h"
#include "app/showsettings.h"
#include "capture/capture.h"
#include "capture/captureprogressreport.h"
#include "capture/storyboard.h"
#include "engine/assetroot.h"
#include "engine/console.h"
#include "log/log.h"

#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every way out of the show comes back here, so that its units (the model helpers, the GL
// objects, the window and, last, the sound engine and its threads) are shut down in order
// before the process ends.
int play(ShowSettings settings)
{
    const WindowSettings window = settings.window();
    const std::string path = settings.path();
    auto show = std::make_unique<Quillmoor>(std::move(settings), window.width, window.height, window.fullscreen,
                                            window.samples);
    int exitCode = 0;
    switch (show->run()) {
    case Application::Start::Ready:
    case Application::Start::Stopped:
        break;
    case Application::Start::NoWindow:
        if (const auto problem = windowSizeProblem(window, path)) {
            Log::error() << *problem;
        }
        // Leave the message on screen until the user has read it.
        std::cin.get();
        exitCode = 1;
        break;
    case Application::Start::Failed:
        console::pause();
        exitCode = 1;
        break;
    }
    show.reset();
    return exitCode;
}

// The show drawn offscreen, frame by frame, into a video file; its music is mixed, not played.
int captureWithReport(const CaptureOptions& options, ShowSettings settings, CaptureProgressReport* report)
{
    const WindowSettings window = settings.window();
    const int width = options.width.value_or(window.width);
    const int height = options.height.value_or(window.height);
    Capture capture(options, width, height, window.samples);
    if (report != nullptr) {
        capture.reportProgressTo(*report);
    }
    if (!capture.open()) {
        return 1;
    }
    Quillmoor show(std::move(settings), capture.width(), capture.height(), false, 1, DeviceChoice::None,
                   Quillmoor::Playback::Offline);
    if (show.open(false) != Application::Start::Ready) {
        return 1;
    }
    show.setOverlayShown(options.overlay);
    return capture.run(show);
}

int capture(const CaptureOptions& options, ShowSettings settings)
{
    if (!options.progressFile) {
        return captureWithReport(options, std::move(settings), nullptr);
    }
    CaptureProgressReport report(*options.progressFile);
    if (!report.open()) {
        return 1;
    }
    const int exitCode = captureWithReport(options, std::move(settings), &report);
    report.finished(exitCode);
    return exitCode;
}

// Pictures of the film every few seconds on one sheet, drawn offscreen as a capture draws them.
int storyboard(const StoryboardOptions& options, ShowSettings settings)
{
    const WindowSettings window = settings.window();
    const int width = options.width.value_or(StoryboardOptions::DefaultWidth);
    const int height = options.height.value_or(StoryboardOptions::defaultHeight(window.width, window.height));
    Storyboard storyboard(options, width, height, window.samples);
    if (!storyboard.open()) {
        return 1;
    }
    Quillmoor show(std::move(settings), width, height, false, 1, DeviceChoice::None, Quillmoor::Playback::Offline);
    if (show.open(false) != Application::Start::Ready) {
        return 1;
    }
    return storyboard.run(show);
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
    case CommandLine::Mode::NewShow:
        return NewShow::make(command.newShow, command.music) ? 0 : 1;
    default:
        break;
    }
    // Every mode reads one show, so its folder is settled before any of them starts.
    const ChosenShow show = chooseShowFolder(command.show, installedDataFolder() / "show");
    if (show.folder.empty()) {
        Log::error() << show.problem;
        return 1;
    }
    setAssetRoot(show.folder);
    if (command.mode == CommandLine::Mode::AddModel) {
        return addModel(command.addModel, command.modelScale, show.folder);
    }
    // Before anything of the show is said (the models' lines first), so that no message of it
    // is wiped.
    console::clear();
    bringInModels(show.folder);
    // The one reading of the settings every part of the show starts with.
    ShowSettings settings(assetRoot() + "settings.ini");
    if (command.mode == CommandLine::Mode::Capture) {
        return capture(command.capture, std::move(settings));
    }
    if (command.mode == CommandLine::Mode::Storyboard) {
        return storyboard(command.storyboard, std::move(settings));
    }
    return play(std::move(settings));
}
