#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Which folder the program plays: the one the command line names, else ./assets/ when it
// holds a show, else the show installed with the program.
struct ChosenShow {
    // The folder, ending in '/'; empty when there is none to play.
    std::string folder;
    // One line saying why the show cannot be played, for an empty folder.
    std::string problem;
};

// `installedShow` is where an installed program keeps its shipped show.
ChosenShow chooseShowFolder(const std::optional<std::string>& named, const std::filesystem::path& installedShow);

// Why `folder` cannot be played as a show (it is missing, not a folder, its settings cannot
// be read or it has no script), or nothing when it can.
std::optional<std::string> showFolderProblem(const std::filesystem::path& folder);
