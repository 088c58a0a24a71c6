#pragma once

#include "scene/importhelpers.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SceneObject;

// The entries of a scene folder, whose model files are read from the moment this is made:
// the import helpers (see ImportHelpers) read them while the caller goes on, for instance
// opening the window, and build() makes the scene objects of what they read.
//
// Entries whose path ends in "_" are left out, which lets a model's companion files
// (".mtl_") and set-aside models lie beside the others. Entries go in name order, so the
// tree and the bone numbering (the show's own files first, then the models brought in: see
// bindSkins) do not depend on the file system.
class SceneFiles {
public:
    // Lists `folder` (not its subfolders' contents) and starts reading its files, side by
    // side within `limits`. A folder that cannot be listed is reported by build().
    explicit SceneFiles(const std::string& folder, ImportLimits limits = {});
    ~SceneFiles();
    SceneFiles(const SceneFiles&) = delete;
    SceneFiles& operator=(const SceneFiles&) = delete;

    // Every entry below a new root named "root", one SceneFileLoader per file; a folder
    // among the entries is reported and not entered. Needs a current GL context (textures
    // are made as it goes) and is called once. A folder that could not be listed raises
    // std::filesystem::filesystem_error here. While it waits for a file it asks
    // `stillWanted` every few hundredths of a second; once that says no, it ends the helpers
    // at once and gives back nothing.
    std::unique_ptr<SceneObject> build(const std::function<bool()>& stillWanted = [] { return true; });

private:
    std::vector<std::string> _paths;
    std::vector<bool> _isFolder;
    std::exception_ptr _listingFailed;
    std::unique_ptr<ImportHelpers> _helpers;
};
