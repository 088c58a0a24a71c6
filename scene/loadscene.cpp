#include "scene/loadscene.h"

#include "engine/log.h"
#include "scene/scenefileloader.h"
#include "scene/sceneobject.h"

#include <algorithm>
#include <filesystem>
#include <vector>

std::unique_ptr<SceneObject> loadScene(const std::string& folder, const ImportLimits& limits)
{
    auto root = std::make_unique<SceneObject>("root", glm::mat4(1.0f), nullptr);
    std::vector<std::string> paths;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (!path.empty() && path.back() != '_') {
            paths.push_back(path);
        }
    }
    std::sort(paths.begin(), paths.end());

    std::vector<bool> isFolder;
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code error;
        isFolder.push_back(std::filesystem::is_directory(path, error));
        if (!isFolder.back()) {
            files.push_back(path);
        }
    }
    ImportHelpers helpers(files, limits);

    std::size_t file = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (isFolder[i]) {
            Log::error() << "Scene " << paths[i] << " was null.\n" << paths[i] << " is a folder.";
            continue;
        }
        const SceneFileLoader loader(paths[i], helpers.take(file++), root.get());
    }
    return root;
}
