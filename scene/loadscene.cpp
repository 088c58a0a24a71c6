#include "scene/loadscene.h"

#include "scene/scenefileloader.h"
#include "scene/sceneobject.h"

#include <algorithm>
#include <filesystem>
#include <vector>

std::unique_ptr<SceneObject> loadScene(const std::string& folder)
{
    auto root = std::make_unique<SceneObject>("root", glm::mat4(1.0f), nullptr);
    std::vector<std::string> paths;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        if (!path.empty() && path.back() == '_') {
            continue;
        }
        const SceneFileLoader loader(path, root.get());
    }
    return root;
}
