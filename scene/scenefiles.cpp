/*
 * Splits the loading of a scene folder in two: the constructor lists and sorts the entries and
 * hands the files among them to the import helpers, and build() later turns each outcome into
 * objects below one root. The two halves agree on files by position alone, so both walk _paths in
 * the same sorted order. Skins are gathered on the way and bound once at the end.
 */
#include "scene/scenefiles.h"

#include "log/check.h"
#include "log/log.h"
#include "scene/scenefileloader.h"
#include "scene/sceneobject.h"
#include "scene/skinbinding.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

SceneFiles::SceneFiles(const std::string& folder, ImportLimits limits)
{
    try {
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
            const std::string path = entry.path().string();
            if (!path.empty() && path.back() != '_') {
                _paths.push_back(path);
            }
        }
    } catch (const std::filesystem::filesystem_error&) {
        // Kept for build() to raise; paths listed before the failure are dropped, so no helper
        // reads half a folder.
        _listingFailed = std::current_exception();
        _paths.clear();
    }
    std::sort(_paths.begin(), _paths.end());

    std::vector<std::string> files;
    for (const std::string& path : _paths) {
        // With an error code the test does not throw: an entry that cannot be examined counts as a
        // file.
        std::error_code error;
        _isFolder.push_back(std::filesystem::is_directory(path, error));
        if (!_isFolder.back()) {
            files.push_back(path);
        }
    }
    _helpers = std::make_unique<ImportHelpers>(std::move(files), limits);
}

SceneFiles::~SceneFiles() = default;

std::unique_ptr<SceneObject> SceneFiles::build(const std::function<bool()>& stillWanted)
{
    QM_CHECK(_helpers != nullptr, "SceneFiles: build is called once");
    const std::unique_ptr<ImportHelpers> helpers = std::move(_helpers);
    if (_listingFailed) {
        std::rethrow_exception(_listingFailed);
    }
    auto root = std::make_unique<SceneObject>("root", glm::mat4(1.0f), nullptr);
    std::vector<FileSkins> skins;
    std::size_t file = 0;
    for (std::size_t i = 0; i < _paths.size(); ++i) {
        if (_isFolder[i]) {
            Log::error(Log::Form::AsWritten) << "Scene " << _paths[i] << " was null.\n" << _paths[i] << " is a folder.";
            continue;
        }
        // `file` counts files only: with entries a, a folder and c, c has i = 2 but is the
        // helpers' file 1.
        std::optional<ImportOutcome> outcome = helpers->take(file++, stillWanted);
        if (!outcome) {
            return nullptr;
        }
        SceneFileLoader loader(_paths[i], std::move(*outcome), root.get());
        skins.push_back(loader.takeSkins());
    }
    bindSkins(std::move(skins));
    return root;
}
