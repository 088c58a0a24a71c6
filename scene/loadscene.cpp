/*
 * Builds the scene through a temporary SceneFiles, gone once build() returns.
 */
#include "scene/loadscene.h"

#include "scene/scenefiles.h"
#include "scene/sceneobject.h"

std::unique_ptr<SceneObject> loadScene(const std::string& folder, const ImportLimits& limits)
{
    return SceneFiles(folder, limits).build();
}
