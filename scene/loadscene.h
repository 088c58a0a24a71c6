#pragma once

#include "scene/importhelpers.h"

#include <memory>
#include <string>

class SceneObject;

// Imports every entry of `folder` below a new root named "root" at once: SceneFiles made
// and built in one go (see there). A folder that cannot be listed raises
// std::filesystem::filesystem_error.
std::unique_ptr<SceneObject> loadScene(const std::string& folder, const ImportLimits& limits = {});
