/*
 * Gives assimp read access to files below one folder only. Exists and Open send their path through
 * confined, which resolves it and compares it with the canonical folder; a refused name is
 * remembered in _refused. Files opened besides the model collect in _companions, relative to the
 * folder.
 */
#include "modelimport/confinedio.h"

#include <algorithm>
#include <utility>

namespace {

std::string forwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

ConfinedIoSystem::ConfinedIoSystem(std::filesystem::path folder, std::filesystem::path model)
    : _folder(std::filesystem::weakly_canonical(folder)), _model(std::filesystem::weakly_canonical(model))
{
}

std::optional<std::filesystem::path> ConfinedIoSystem::inside(const std::string& file) const
{
    const std::filesystem::path written(forwardSlashes(file));
    // A relative name is joined to _folder here, whereas Exists and Open leave it relative to the
    // working folder.
    return confined(written.is_absolute() ? written : _folder / written, file);
}

std::optional<std::filesystem::path> ConfinedIoSystem::confined(const std::filesystem::path& path,
                                                                const std::string& asNamed) const
{
    // Links are followed before the check, so one inside pointing out does not pass.
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    // Whole components are compared: for folder /a/b, /a/b/c passes, while /a/bc differs at the
    // second component and /a/b has nothing left over, so both are refused.
    const auto [end, rest] = std::mismatch(_folder.begin(), _folder.end(), resolved.begin(), resolved.end());
    if (error || end != _folder.end() || rest == resolved.end()) {
        // assimp joins the model's folder and the path the model names; the latter is shown.
        std::string shown = forwardSlashes(asNamed);
        const std::string folder = _folder.generic_string() + "/";
        if (shown.starts_with(folder)) {
            shown = shown.substr(shown.find_first_not_of('/', folder.size() - 1));
        }
        // Kept in order of first refusal, without repeats: Conversion::firstRefused reports the
        // front entry.
        if (std::find(_refused.begin(), _refused.end(), shown) == _refused.end()) {
            _refused.push_back(shown);
        }
        return std::nullopt;
    }
    return resolved;
}

bool ConfinedIoSystem::Exists(const char* file) const
{
    const std::optional<std::filesystem::path> path = confined(forwardSlashes(file), file);
    return path && DefaultIOSystem::Exists(path->c_str());
}

Assimp::IOStream* ConfinedIoSystem::Open(const char* file, const char* mode)
{
    const std::string writing(mode);
    // Modes such as "wb" or "r+b" end here, before the path check, so they add nothing to
    // _refused.
    if (writing.find_first_of("wa+") != std::string::npos) {
        return nullptr;
    }
    const std::optional<std::filesystem::path> path = confined(forwardSlashes(file), file);
    if (!path) {
        return nullptr;
    }
    Assimp::IOStream* stream = DefaultIOSystem::Open(path->c_str(), mode);
    if (stream != nullptr) {
        noteCompanion(*path);
    }
    return stream;
}

void ConfinedIoSystem::noteCompanion(const std::filesystem::path& file)
{
    if (file != _model) {
        _companions.insert(file.lexically_relative(_folder).generic_string());
    }
}
