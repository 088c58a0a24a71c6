/*
 * Checks which folder a show is played from and what is said when it cannot be. chooseShowFolder
 * takes the name asked for, if any, and the installed show's folder, and returns either a folder
 * ending in a slash or an empty one with a problem. showFolderProblem looks inside one folder for
 * its script. Each test builds its situation by renaming or removing parts of the fixture's
 * scratch folder.
 */
#include "app/showfolder.h"
#include "support/workingdirectory.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch folder holding a show (`show/`), an installed one (`installed/`) and nothing else.
class ShowFolderChoice : public ::testing::Test {
protected:
    ShowFolderChoice() : folder(fs::temp_directory_path() / ("quillmoor-showfolder-" + std::to_string(getpid())))
    {
        // A folder left by an earlier process with the same id would bring in files that the tests
        // do not expect.
        fs::remove_all(folder);
        for (const char* show : {"show", "installed"}) {
            fs::create_directories(folder / show);
            std::ofstream(folder / show / "animation.json") << "{}";
        }
    }
    ~ShowFolderChoice() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(ShowFolderChoice, ANamedShowIsPlayedOrRefusedButNeverSwappedForTheInstalledOne)
{
    // The relative names "show" and "gone" are meant from within the scratch folder, so the test
    // has to work there.
    const WorkingDirectory inside(folder);
    EXPECT_EQ(chooseShowFolder("show", folder / "installed").folder, "show/");
    EXPECT_EQ(chooseShowFolder("show/", folder / "installed").folder, "show/");
    const ChosenShow missing = chooseShowFolder("gone", folder / "installed");
    EXPECT_EQ(missing.folder, "");
    EXPECT_EQ(missing.problem, "The show folder gone does not exist.");
}

TEST_F(ShowFolderChoice, WithoutANameAssetsWinsThenTheInstalledShow)
{
    const WorkingDirectory inside(folder);
    EXPECT_EQ(chooseShowFolder(std::nullopt, folder / "installed").folder, (folder / "installed").string() + "/");
    // Renaming puts a show at ./assets/ while the installed one is still there, so the answer
    // shows which of the two goes first.
    fs::rename(folder / "show", folder / "assets");
    EXPECT_EQ(chooseShowFolder(std::nullopt, folder / "installed").folder, "./assets/");
    fs::remove_all(folder / "assets");
    const ChosenShow none = chooseShowFolder(std::nullopt, folder / "not installed");
    EXPECT_EQ(none.folder, "");
    // With neither folder present, the problem names ./assets/ and not the installed place.
    EXPECT_EQ(none.problem, "The show folder ./assets/ does not exist.");
}

TEST_F(ShowFolderChoice, TheScriptIsTheOneTheSettingsName)
{
    // The folder still holds animation.json here, but the settings name story.json, so that is the
    // file missed until the rename below supplies it.
    std::ofstream(folder / "show" / "settings.ini") << "[Animation]\nanimationPath = story.json\n";
    EXPECT_THAT(showFolderProblem(folder / "show").value_or(""),
                ::testing::EndsWith("has no script: " + (folder / "show" / "story.json").string()
                                    + " does not exist."));
    fs::rename(folder / "show" / "animation.json", folder / "show" / "story.json");
    EXPECT_EQ(showFolderProblem(folder / "show"), std::nullopt);
}

} // namespace
