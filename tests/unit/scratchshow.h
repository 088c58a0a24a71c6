#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Public sample models, and the fixtures made for the import's faults.
inline const std::filesystem::path samples = QUILLMOOR_TEST_DATA "/models/samples";
inline const std::filesystem::path fixtures = QUILLMOOR_TEST_DATA "/models/fixtures";

// A show folder of its own for each test, gone with it.
class ScratchShow {
public:
    ScratchShow()
        : _path(std::filesystem::temp_directory_path()
                / ("quillmoor-modelimport-" + std::to_string(getpid()) + "-"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path / "models");
        std::filesystem::create_directories(_path / "objects");
    }
    ~ScratchShow() { std::filesystem::remove_all(_path); }
    ScratchShow(const ScratchShow&) = delete;
    ScratchShow& operator=(const ScratchShow&) = delete;

    const std::filesystem::path& path() const { return _path; }

    // Every file below the show, relative to it.
    std::vector<std::string> files() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(_path)) {
            if (entry.is_regular_file()) {
                found.push_back(entry.path().lexically_relative(_path).generic_string());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::filesystem::path _path;
};
