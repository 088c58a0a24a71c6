#pragma once

#include <filesystem>

// Runs a test inside another folder: the program reads its assets relative to the
// working directory. The previous folder comes back when this goes away.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& folder) : _previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingDirectory() { std::filesystem::current_path(_previous); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path _previous;
};

// The repository's root folder, which holds the real assets/.
inline std::filesystem::path repositoryRoot()
{
    return std::filesystem::path(QUILLMOOR_TEST_DATA).parent_path().parent_path();
}
