#pragma once

#include "scene/sceneobject.h"
#include "script/animationscript.h"
#include "script/scriptsession.h"

#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// A show folder holding settings and a script, for a scene of a Camera and a Windmill.
class ScriptFolder : public ::testing::Test {
protected:
    ScriptFolder()
        : folder(std::filesystem::temp_directory_path() / ("quillmoor-scriptfolder-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "settings.ini") << "[Animation]\nticksPerSecond = 24\n";
        new SceneObject("Camera", glm::mat4(1.0f), &root);
        new SceneObject("Windmill", glm::mat4(1.0f), &root);
    }
    ~ScriptFolder() override { std::filesystem::remove_all(folder); }

    void write(const std::string& text) const
    {
        // Beside, then renamed over, as an editor that saves safely does.
        std::ofstream(folder / "animation.json.new", std::ios::binary) << text;
        std::filesystem::rename(folder / "animation.json.new", path());
    }
    std::filesystem::path path() const { return folder / "animation.json"; }
    std::string assetRoot() const { return folder.string() + "/"; }
    // The settings file, read each time the session asks for its settings.
    SettingsSource settingsFile()
    {
        return [this] {
            ++settingsReadings;
            const std::string file = (folder / "settings.ini").string();
            return animationSettingsIn(settingsText(file), file);
        };
    }

    std::filesystem::path folder;
    SceneObject root{"Root", glm::mat4(1.0f), nullptr};
    int settingsReadings = 0;
};

inline constexpr const char* TwoMembers = R"({
  "Camera": {"ObjectAnimation": [[0, [0, 0, 0], [0, 0, 0], 10], [48, [1, 2, 3], [0, 0, 0], 10]]},
  "Windmill": {"ObjectAnimation": [[24, [0, 0, 0], [0, 0, 0]]]},
  "Nobody": {"ObjectAnimation": "not read: no object has this name"}
})";
