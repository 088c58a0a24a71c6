#pragma once

#include "scene/importhelpers.h"

#include <memory>
#include <string>

class SceneObject;

// Imports every entry of `folder` (not its subfolders' contents) below a new root named
// "root", one SceneFileLoader per entry. Entries whose path ends in "_" are skipped, which
// lets a model's companion files (".mtl_") and set-aside models lie beside the others.
// Entries go in name order, so the tree and the bone numbering do not depend on the
// file system. The files are read in import helpers, side by side within `limits`; a
// folder among the entries is reported and not entered. A folder that cannot be listed
// raises std::filesystem::filesystem_error.
std::unique_ptr<SceneObject> loadScene(const std::string& folder, const ImportLimits& limits = {});
