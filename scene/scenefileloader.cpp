#include "scene/scenefileloader.h"

#include "engine/shader.h"
#include "log/check.h"
#include "log/log.h"
#include "scene/armatureobject.h"
#include "scene/colormaterial.h"
#include "scene/modelanswer.h"
#include "scene/scenetexture.h"
#include "scene/texturematerial.h"

#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr std::size_t longestName = 1023; // what an aiString holds
constexpr float largestFloat = std::numeric_limits<float>::max();
const glm::vec3 upWithoutNormals{0.0f, 1.0f, 0.0f};

std::string nameOf(const aiString& name)
{
    return name.C_Str();
}

// assimp keeps rows together; glm keeps columns together. Element (r, c) stays (r, c).
glm::mat4 toGlm(const aiMatrix4x4& m)
{
    glm::mat4 result(1.0f);
    for (unsigned int row = 0; row < 4; ++row) {
        for (unsigned int column = 0; column < 4; ++column) {
            result[static_cast<int>(column)][static_cast<int>(row)] = m[row][column];
        }
    }
    return result;
}

glm::vec3 toGlm(const aiVector3D& v)
{
    return {v.x, v.y, v.z};
}

// assimp stores w first; the system stores x, y, z, w.
glm::quat toGlm(const aiQuaternion& q)
{
    glm::quat result;
    result.x = q.x;
    result.y = q.y;
    result.z = q.z;
    result.w = q.w;
    return result;
}

// A mesh without positions has no vertices, whatever its count says.
unsigned int vertexCountOf(const aiMesh& mesh)
{
    return mesh.mVertices != nullptr ? mesh.mNumVertices : 0;
}

void growBounds(GeometryData& geometry, const glm::vec3& p)
{
    for (int i = 0; i < 3; ++i) {
        if (p[i] < geometry.boundsMin[i]) {
            geometry.boundsMin[i] = p[i];
        }
        if (p[i] > geometry.boundsMax[i]) {
            geometry.boundsMax[i] = p[i];
        }
    }
}

bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Scaling is not animated; a key passes when each component rounds to 1 in ninths.
bool isUnitScale(const aiVector3D& scale)
{
    return std::round(scale.x * 9.0f) == 9.0f && std::round(scale.y * 9.0f) == 9.0f
           && std::round(scale.z * 9.0f) == 9.0f;
}

// Sampling searches the times, so they must not run backwards (and NaN is in no order).
bool isAscending(const std::vector<float>& times)
{
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (std::isnan(times[i]) || (i > 0 && times[i] < times[i - 1])) {
            return false;
        }
    }
    return true;
}

// A bone named Arm is the node named Arm, not the mesh ArmMesh that comes before it.
SceneObject* namedExactly(SceneObject* from, const std::string& name)
{
    if (from->_name == name) {
        return from;
    }
    for (const std::unique_ptr<SceneObject>& child : from->_children) {
        if (SceneObject* found = namedExactly(child.get(), name)) {
            return found;
        }
    }
    return nullptr;
}

// assimp's error texts may end in a line break, or be empty.
std::string reason(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? "no reason given" : text.substr(0, end + 1);
}

} // namespace

std::string sceneFileBaseName(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = path.rfind('.');
    const std::size_t end = (dot != std::string::npos && dot >= start) ? dot : path.size();
    return path.substr(start, std::min(end - start, longestName));
}

SceneFileLoader::SceneFileLoader(std::string path, SceneObject* root)
    : SceneFileLoader(path, readInHelpers({path}).front(), root)
{
}

SceneFileLoader::SceneFileLoader(std::string path, const ImportOutcome& outcome, SceneObject* root)
    : _path(std::move(path)), _importer(std::make_unique<Assimp::Importer>())
{
    _skins.path = _path;
    QM_CHECK(root != nullptr, "SceneFileLoader: root cannot be null");
    switch (outcome.kind) {
    case ImportOutcome::Kind::Failed:
        Log::error() << "Could not import " << _path << ": " << outcome.body << ".";
        return;
    case ImportOutcome::Kind::Null:
        Log::error(Log::Form::AsWritten) << "Scene " << _path << " was null.\n"
                                         << "The importer says: " << reason(outcome.body);
        return;
    case ImportOutcome::Kind::Scene:
        break;
    }
    const std::optional<modelanswer::SceneParts> parts = modelanswer::sceneParts(outcome.body);
    if (parts) {
        _scene = _importer->ReadFileFromMemory(parts->assbin.data(), parts->assbin.size(), 0, "assbin");
    }
    if (_scene == nullptr || _scene->mRootNode == nullptr || parts->meshNames.size() != _scene->mNumMeshes) {
        Log::error(Log::Form::AsWritten) << "Scene " << _path << " was null.\n"
                                         << "The importer's answer cannot be read back: "
                                         << (parts ? reason(_importer->GetErrorString()) : "it is cut short");
        return;
    }
    for (unsigned int i = 0; i < _scene->mNumMeshes; ++i) {
        _scene->mMeshes[i]->mName.Set(parts->meshNames[i]);
    }
    _broughtIn = modelanswer::isBroughtIn(*_scene);
    _skins.brought = _broughtIn;
    importNode(*_scene->mRootNode, sceneFileBaseName(_path), root)->_wholeModel = _broughtIn;
    // A skin's bones may come after its mesh in the file, so they are found once every node is made.
    for (const auto& [mesh, object] : _skinned) {
        importBones(*mesh, object);
    }
    for (unsigned int i = 0; i < _scene->mNumAnimations; ++i) {
        importAnimation(*_scene->mAnimations[i]);
    }
}

SceneFileLoader::~SceneFileLoader() = default;

SceneObject* SceneFileLoader::importNode(const aiNode& node, const std::string& name, SceneObject* parent)
{
    SceneObject* child = nullptr;
    if (name == "Armature") {
        // The armature's own transform is taken out of everything that follows it in
        // the file; the armature itself stands at the identity.
        _armatureInverse = glm::inverse(toGlm(node.mTransformation));
        _armature = new ArmatureObject(name, glm::mat4(1.0f), parent); // owned by parent
        child = _armature;
    } else {
        child = parent->createChild(name, toGlm(node.mTransformation), parent);
        if (_armature != nullptr) {
            child->setArmatureCorrection(_armatureInverse);
        }
    }

    if (node.mNumMeshes > 1) {
        Log::error() << "More than one mesh in node!";
    } else if (node.mNumMeshes == 1) {
        // assimp does not validate files here, so a node may name a mesh that is not there.
        const unsigned int meshIndex = node.mMeshes[0];
        if (meshIndex < _scene->mNumMeshes && _scene->mMeshes[meshIndex] != nullptr) {
            importMesh(*_scene->mMeshes[meshIndex], child);
        } else {
            Log::error() << "Node " << name << " in " << _path << " refers to mesh " << meshIndex
                         << ", which the file does not hold; the node gets no mesh.";
        }
    }

    for (unsigned int i = 0; i < node.mNumChildren; ++i) {
        importNode(*node.mChildren[i], nameOf(node.mChildren[i]->mName), child);
    }
    return child;
}

void SceneFileLoader::importMesh(const aiMesh& mesh, SceneObject* child)
{
    GeometryData geometry = readVertices(mesh);
    readTriangles(mesh, geometry);
    child->setMesh(std::move(geometry), buildMaterial(mesh));
    if (mesh.mNumBones > 0) {
        _skinned.emplace_back(&mesh, child);
    }
}

GeometryData SceneFileLoader::readVertices(const aiMesh& mesh) const
{
    const unsigned int vertexCount = vertexCountOf(mesh);
    const bool hasNormals = mesh.HasNormals();
    const bool hasUvs = mesh.HasTextureCoords(0);
    // A mesh without normals still draws, lit as if it faced up.
    if (!hasNormals && vertexCount > 0) {
        Log::error() << "Mesh " << nameOf(mesh.mName) << " in " << _path
                     << " has no normals; every vertex gets the normal (0, 1, 0).";
    }

    GeometryData geometry;
    geometry.positions.reserve(vertexCount);
    geometry.normals.reserve(vertexCount);
    geometry.uvs.reserve(vertexCount);
    geometry.indices.reserve(vertexCount);
    // Both bounds start beyond every position, so a mesh lying wholly at negative x
    // still gets a negative boundsMax.x.
    geometry.boundsMin = glm::vec3(largestFloat);
    geometry.boundsMax = glm::vec3(-largestFloat);
    for (unsigned int i = 0; i < vertexCount; ++i) {
        const glm::vec3 position = toGlm(mesh.mVertices[i]);
        geometry.positions.push_back(position);
        geometry.normals.push_back(hasNormals ? toGlm(mesh.mNormals[i]) : upWithoutNormals);
        geometry.uvs.push_back(hasUvs ? glm::vec2(mesh.mTextureCoords[0][i].x, mesh.mTextureCoords[0][i].y)
                                      : glm::vec2(0.0f));
        if (isFinite(position)) {
            growBounds(geometry, position);
        }
    }
    return geometry;
}

// Triangulation leaves points and lines as they are; taking them would shift every later
// triangle of the merged scene mesh, so only whole triangles of the mesh's own vertices
// are kept.
void SceneFileLoader::readTriangles(const aiMesh& mesh, GeometryData& geometry) const
{
    const unsigned int vertexCount = vertexCountOf(mesh);
    const auto isOwnVertex = [vertexCount](unsigned int index) { return index < vertexCount; };
    // A position that is no finite number (NaN, infinity) would stretch its triangles
    // across the whole picture or blank it.
    const auto isFiniteVertex = [&](unsigned int index) { return isFinite(geometry.positions[index]); };
    unsigned int leftOut = 0;
    unsigned int notFinite = 0;
    for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3 || !std::all_of(face.mIndices, face.mIndices + 3, isOwnVertex)) {
            ++leftOut;
            continue;
        }
        if (!std::all_of(face.mIndices, face.mIndices + 3, isFiniteVertex)) {
            ++notFinite;
            continue;
        }
        geometry.indices.insert(geometry.indices.end(), face.mIndices, face.mIndices + 3);
    }
    if (leftOut > 0) {
        Log::error() << "Mesh " << nameOf(mesh.mName) << " in " << _path << " has " << leftOut
                     << " faces that are no triangles of its own vertices; they are left out.";
    }
    if (notFinite > 0) {
        Log::error() << "Mesh " << nameOf(mesh.mName) << " in " << _path << " has " << notFinite
                     << " faces on vertices whose positions are not finite numbers; they are left out.";
    }
}

std::shared_ptr<Material> SceneFileLoader::buildMaterial(const aiMesh& mesh)
{
    // A mesh pointing past the file's materials is shaded as one whose material states
    // nothing: opaque red, no specular.
    const aiMaterial noProperties;
    const bool known = mesh.mMaterialIndex < _scene->mNumMaterials && _scene->mMaterials[mesh.mMaterialIndex];
    if (!known) {
        Log::error() << "Mesh " << nameOf(mesh.mName) << " in " << _path << " refers to material "
                     << mesh.mMaterialIndex << ", which the file does not hold; it is shaded red.";
    }
    const aiMaterial* material = known ? _scene->mMaterials[mesh.mMaterialIndex] : &noProperties;

    const unsigned int textureCount = aiGetMaterialTextureCount(material, aiTextureType_DIFFUSE);
    aiColor4D specular(0.0f, 0.0f, 0.0f, 0.0f);
    aiGetMaterialColor(material, AI_MATKEY_COLOR_SPECULAR, &specular);
    const glm::vec3 coefficients(0.2f, 0.9f, 2.0f * specular.r);

    std::shared_ptr<Material> result;
    if (textureCount == 0) {
        aiColor4D diffuse(1.0f, 0.0f, 0.0f, 1.0f);
        aiGetMaterialColor(material, AI_MATKEY_COLOR_DIFFUSE, &diffuse);
        result = std::make_shared<ColorMaterial>(getShader("phongPhong"), coefficients, 1.0f,
                                                 glm::vec4(diffuse.r, diffuse.g, diffuse.b, diffuse.a));
    } else {
        // Only one diffuse texture is drawn; the first one still gives the mesh its look.
        if (textureCount > 1) {
            Log::error(Log::Form::AsWritten) << "ERROR: Multiple Textures on one object not supported.";
        }
        aiString texturePath;
        aiGetMaterialTexture(material, aiTextureType_DIFFUSE, 0, &texturePath, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
        const auto [across, along] = wrapping(*material);
        result = std::make_shared<TextureMaterial>(getShader("phongPhong"), coefficients, 0.0f,
                                                   _textures.load(nameOf(texturePath), across, along));
    }
    // The show's programs either draw a material whole or cut it where its alpha is low; they
    // cannot blend. A model brought in is drawn whole when its material says alpha means
    // nothing, and cut as the show's own are otherwise (MASK, and BLEND as near as cutting comes).
    aiString alphaMode;
    if (_broughtIn && aiGetMaterialString(material, AI_MATKEY_GLTF_ALPHAMODE, &alphaMode) == AI_SUCCESS
        && nameOf(alphaMode) == "OPAQUE") {
        result->_opaque = true;
    }

    aiString name;
    aiGetMaterialString(material, AI_MATKEY_NAME, &name);
    if (nameOf(name).find("NOSHADOW") != std::string::npos) {
        result->_shadow = false;
    }
    return result;
}

// The show's own files were made for textures that stop at their edges; a model brought in
// wraps each way as its material says (repeat when it does not say, as assimp reads it).
std::pair<TextureWrap, TextureWrap> SceneFileLoader::wrapping(const aiMaterial& material) const
{
    if (!_broughtIn) {
        return {TextureWrap::ClampToEdge, TextureWrap::ClampToEdge};
    }
    const auto wrapOf = [&material](const char* key, unsigned int type, unsigned int index) {
        int mode = aiTextureMapMode_Wrap;
        aiGetMaterialInteger(&material, key, type, index, &mode);
        switch (mode) {
        case aiTextureMapMode_Clamp:
            return TextureWrap::ClampToEdge;
        case aiTextureMapMode_Mirror:
            return TextureWrap::MirroredRepeat;
        case aiTextureMapMode_Decal:
            return TextureWrap::ClampToBorder;
        default:
            return TextureWrap::Repeat;
        }
    };
    return {wrapOf(AI_MATKEY_MAPPINGMODE_U_DIFFUSE(0)), wrapOf(AI_MATKEY_MAPPINGMODE_V_DIFFUSE(0))};
}

void SceneFileLoader::importBones(const aiMesh& mesh, SceneObject* child)
{
    Skin skin{child, vertexCountOf(mesh), {}};
    for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
        const aiBone& bone = *mesh.mBones[b];
        const std::string boneName = nameOf(bone.mName);
        ArmatureObject* object = boneObject(boneName, "Bone " + boneName);
        if (object == nullptr) {
            continue;
        }
        SkinBone& kept = skin.bones.emplace_back(SkinBone{boneName, object, toGlm(bone.mOffsetMatrix), {}});
        unsigned int outside = 0;
        for (unsigned int w = 0; w < bone.mNumWeights; ++w) {
            const aiVertexWeight& weight = bone.mWeights[w];
            if (weight.mVertexId < skin.vertexCount) {
                kept.weights.emplace_back(weight.mVertexId, weight.mWeight);
            } else {
                ++outside;
            }
        }
        if (outside > 0) {
            Log::error() << "Bone " << boneName << " in " << _path << " weighs " << outside
                         << " vertices that its mesh does not have; those weights are skipped.";
        }
    }
    // Without a single usable bone every weight would be zero and the skinned mesh would
    // collapse; it stays a rigid mesh instead.
    if (!skin.bones.empty()) {
        _skins.skins.push_back(std::move(skin));
    }
}

// Bones and channels act only on this file's armature. One that has no armature to act
// on, or names nothing below it (or something that is no ArmatureObject), is reported
// and skipped on its own; the rest of the file imports as usual.
ArmatureObject* SceneFileLoader::boneObject(const std::string& boneName, const std::string& item) const
{
    if (_armature == nullptr) {
        Log::error() << item << " in " << _path << " has no Armature node before it in its file; it is skipped.";
        return nullptr;
    }
    auto* object = dynamic_cast<ArmatureObject*>(namedExactly(_armature, boneName));
    if (object == nullptr) {
        Log::error() << item << " in " << _path << " matches nothing below the Armature; it is skipped.";
    }
    return object;
}

void SceneFileLoader::importAnimation(const aiAnimation& animation)
{
    const std::string name = nameOf(animation.mName);
    const double ticksPerSecond = animation.mTicksPerSecond;
    // assimp reports 0 when a file states no rate; guessing one would play the clip at a
    // speed nobody chose, so the clip is left out and says so.
    if (!(ticksPerSecond > 0.0) || !std::isfinite(ticksPerSecond)) {
        Log::error() << "Animation " << name << " in " << _path << " states no ticks per second; it is skipped.";
        return;
    }
    for (unsigned int c = 0; c < animation.mNumChannels; ++c) {
        importChannel(*animation.mChannels[c], name, ticksPerSecond);
    }
}

void SceneFileLoader::importChannel(const aiNodeAnim& channel, const std::string& animationName, double ticksPerSecond)
{
    const std::string nodeName = nameOf(channel.mNodeName);
    const std::string item = "Channel " + nodeName + " of animation " + animationName;
    // Keys are read in pairs, as many as there are position keys: rotation keys beyond
    // those are left over, while too few would leave position keys without a partner.
    if (channel.mNumPositionKeys != channel.mNumRotationKeys) {
        Log::error() << "Invalid animaion keys.";
    }
    if (channel.mNumRotationKeys < channel.mNumPositionKeys) {
        Log::error() << item << " in " << _path << " has " << channel.mNumPositionKeys << " position and "
                     << channel.mNumRotationKeys << " rotation keys; it is skipped.";
        return;
    }
    ArmatureObject* target = boneObject(nodeName, item);
    if (target == nullptr) {
        return;
    }

    AnimationTrack track;
    track.times.reserve(channel.mNumPositionKeys);
    track.keys.reserve(channel.mNumPositionKeys);
    for (unsigned int j = 0; j < channel.mNumPositionKeys; ++j) {
        const aiVectorKey& position = channel.mPositionKeys[j];
        const aiQuatKey& rotation = channel.mRotationKeys[j];
        if (position.mTime != rotation.mTime) {
            Log::error() << "Position and rotation timings do not match.";
        }
        track.times.push_back(static_cast<float>(position.mTime * (1.0 / ticksPerSecond)));
        Keyframe key;
        key.position = toGlm(position.mValue);
        key.rotation = toGlm(rotation.mValue);
        key.angles = eulerAngles(key.rotation);
        key.scale = 1.0f;
        track.keys.push_back(key);
    }
    for (unsigned int s = 0; s < channel.mNumScalingKeys; ++s) {
        if (!isUnitScale(channel.mScalingKeys[s].mValue)) {
            Log::error() << "Scaling in animation not supported";
        }
    }
    if (!isAscending(track.times)) {
        Log::error() << item << " in " << _path << " has key times out of order; it is skipped.";
        return;
    }
    target->_animations[animationName] = std::move(track);
}
