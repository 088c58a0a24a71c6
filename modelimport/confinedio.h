#pragma once

#include <assimp/DefaultIOSystem.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The files a model may have assimp read: those inside its own folder, and nothing else. A
// model is content, not trusted code; a buffer uri "../../etc/passwd" or an absolute path
// is refused, and the refusal is kept for the report. Either separator is taken, as
// modellers on Windows write them. What was opened besides the model itself is kept too:
// the model's companions, whose changes make it convert again.
class ConfinedIoSystem : public Assimp::DefaultIOSystem {
public:
    ConfinedIoSystem(std::filesystem::path folder, std::filesystem::path model);

    bool Exists(const char* file) const override;
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

    // `file` as the model names it (either separator, relative to the model's folder), or
    // nothing when it lies outside the folder.
    std::optional<std::filesystem::path> inside(const std::string& file) const;

    const std::set<std::string>& companions() const { return _companions; }
    // The paths refused, as the model named them (relative to its folder, or rooted).
    const std::vector<std::string>& refused() const { return _refused; }
    // A companion read by the converter itself (an image).
    void noteCompanion(const std::filesystem::path& file);

private:
    // `path` (relative to the working folder, as assimp gives it) when it lies in the folder.
    std::optional<std::filesystem::path> confined(const std::filesystem::path& path, const std::string& asNamed) const;

    std::filesystem::path _folder;
    std::filesystem::path _model;
    std::set<std::string> _companions;
    mutable std::vector<std::string> _refused;
};
