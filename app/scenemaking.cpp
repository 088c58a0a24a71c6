#include "app/scenemaking.h"

#include "log/log.h"
#include "scene/armatureobject.h"
#include "scene/orthocamera.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

std::unique_ptr<SceneObject> importScene(SceneFiles& files, const std::function<bool()>& stillWanted)
{
    try {
        return files.build(stillWanted);
    } catch (const std::filesystem::filesystem_error& error) {
        Log::error() << "Could not read the scene folder: " << error.what();
        return std::make_unique<SceneObject>("root", glm::mat4(1.0f), nullptr);
    }
}

std::optional<MadeScene> makeSceneAgain(const std::string& folder, const std::function<bool()>& stillWanted)
{
    // The bones are numbered again for the new scene; the old one keeps its numbers if it stays.
    std::vector<std::string> oldBoneNames = std::exchange(boneNames, {});
    SceneFiles files(folder);
    MadeScene scene;
    scene.root = importScene(files, stillWanted);
    if (scene.root) {
        scene.renderer = std::make_unique<SceneRenderer>(*scene.root);
    }
    if (!scene.renderer || !scene.renderer->built()) {
        Log::error() << "The scene of " << folder << " could not be made again; the last one plays on.";
        boneNames = std::move(oldBoneNames);
        return std::nullopt;
    }
    return scene;
}

// W crosses the scene's widest side in about four seconds, whatever its size; an empty
// scene keeps the camera's own speed.
float flySpeedFor(const Box& bounds)
{
    if (bounds.empty()) {
        return OrthoCamera::DefaultFlySpeed;
    }
    const glm::vec3 size = bounds.max - bounds.min;
    return std::max(std::max({size.x, size.y, size.z}) / 4.0f, 1.0f);
}
