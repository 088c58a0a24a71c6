#pragma once

#include "engine/geometrydata.h"
#include "scene/importhelpers.h"
#include "scene/scenetexture.h"
#include "scene/skinbinding.h"

#include <glm/mat4x4.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct aiAnimation;
struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiNodeAnim;
struct aiScene;
class ArmatureObject;
class Material;
class SceneObject;

namespace Assimp {
class Importer;
}

// The name a model file gives its top object: the path without folders and without the
// last extension, at most 1023 characters. Both "/" and "\\" separate folders.
std::string sceneFileBaseName(const std::string& path);

// Imports one model file below `root` while it is constructed; the file's data goes with
// the loader, so everything the scene keeps is copied out first. Needs a current GL
// context (textures are created as it goes).
//
// The file itself is read by the import helper (see ImportHelpers), never in this
// process; the loader builds the scene objects from the helper's outcome.
//
// Problems with the file's content are reported one line each on standard output and
// skip only the item concerned; nothing the file holds leaves undefined data behind.
//
// Bones and channels name objects below the file's own Armature by their whole name.
class SceneFileLoader {
public:
    // Reads the file in a helper of its own, with the default limits.
    SceneFileLoader(std::string path, SceneObject* root);
    // Builds from what a helper made of the file at `path`.
    SceneFileLoader(std::string path, const ImportOutcome& outcome, SceneObject* root);
    ~SceneFileLoader();
    SceneFileLoader(const SceneFileLoader&) = delete;
    SceneFileLoader& operator=(const SceneFileLoader&) = delete;

    // The file's skinned meshes: their bones get slots once every file is imported (bindSkins).
    FileSkins takeSkins() { return std::move(_skins); }

private:
    // The object made for `node`, with its subtree.
    SceneObject* importNode(const aiNode& node, const std::string& name, SceneObject* parent);
    void importMesh(const aiMesh& mesh, SceneObject* child);
    GeometryData readVertices(const aiMesh& mesh) const;
    void readTriangles(const aiMesh& mesh, GeometryData& geometry) const;
    std::shared_ptr<Material> buildMaterial(const aiMesh& mesh);
    std::pair<TextureWrap, TextureWrap> wrapping(const aiMaterial& material) const;
    void importBones(const aiMesh& mesh, SceneObject* child);
    ArmatureObject* boneObject(const std::string& boneName, const std::string& item) const;
    void importAnimation(const aiAnimation& animation);
    void importChannel(const aiNodeAnim& channel, const std::string& animationName, double ticksPerSecond);

    std::string _path;
    const aiScene* _scene = nullptr;
    std::unique_ptr<Assimp::Importer> _importer;
    ArmatureObject* _armature = nullptr;
    // The import step brought the model in (see modelanswer::BroughtInKey).
    bool _broughtIn = false;
    glm::mat4 _armatureInverse{0.0f};
    SceneTextureLoader _textures;
    std::vector<std::pair<const aiMesh*, SceneObject*>> _skinned;
    FileSkins _skins;
};
