/*
 * Settles which folder is played by testing each candidate and taking the first without a problem.
 * The test goes from the folder to its settings and then to the script they name, and stops at the
 * first thing wrong, since each step relies on the one before. The script only has to exist; it is
 * not opened here.
 */
#include "app/showfolder.h"

#include "script/animationscript.h"

#include <INIReader.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Why the file cannot be read, or nothing: opening alone does not tell a folder from a file.
std::optional<std::string> unreadable(const std::filesystem::path& file)
{
    // A folder opens read-only without complaint and fails only at the read below. An empty file
    // reads 0 bytes, which counts as readable.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::strerror(errno);
    }
    char first = 0;
    const bool read = ::read(descriptor, &first, 1) >= 0;
    // Kept at once, because close may overwrite errno.
    const int readError = errno;
    ::close(descriptor);
    if (!read) {
        return std::strerror(readError);
    }
    return std::nullopt;
}

// File names are appended to the folder as plain text elsewhere, as in showFolder +
// "settings.ini", so the slash has to be there.
std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

} // namespace

std::optional<std::string> showFolderProblem(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status)) {
        return "The show folder " + folder.string() + " does not exist.";
    }
    if (!std::filesystem::is_directory(status)) {
        return "The show " + folder.string()
               + " is not a folder: a show is a folder holding settings.ini and its "
                 "script.";
    }
    const std::filesystem::path settings = folder / "settings.ini";
    // Settings may be missing altogether: the reader then gives the default script path.
    if (std::filesystem::exists(settings, error)) {
        if (const auto why = unreadable(settings)) {
            return "Cannot read the show's settings " + settings.string() + ": " + *why + ".";
        }
    }
    const INIReader reader(settings.string());
    // A relative path is taken from the show folder; an absolute one replaces it.
    const std::filesystem::path script
        = folder / reader.Get("Animation", "animationPath", AnimationSettings{}.animationPath);
    if (!std::filesystem::exists(script, error)) {
        return "The show folder " + folder.string() + " has no script: " + script.string() + " does not exist.";
    }
    return std::nullopt;
}

ChosenShow chooseShowFolder(const std::optional<std::string>& named, const std::filesystem::path& installedShow)
{
    const std::string folder = named ? *named : std::string("./assets/");
    const std::optional<std::string> problem = showFolderProblem(folder);
    if (!problem) {
        return {withSlash(folder), {}};
    }
    // Without a show named or at hand, the installed program plays the one it came with.
    if (!named && !showFolderProblem(installedShow)) {
        return {withSlash(installedShow.string()), {}};
    }
    // The problem told is that of the folder named or of ./assets/, not of the installed show.
    return {{}, *problem};
}
