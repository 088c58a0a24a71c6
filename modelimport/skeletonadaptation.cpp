#include "modelimport/skeletonadaptation.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// aiString holds 1023 bytes; a longer name would not be set at all.
constexpr std::size_t longestName = 1000;

std::string nameOf(const aiString& name)
{
    return name.C_Str();
}

std::string plural(unsigned count, const std::string& one, const std::string& many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Pre-order, with a stack of its own: a file's nodes may nest deeper than the call stack reaches.
std::vector<aiNode*> nodesInOrder(aiNode* root)
{
    std::vector<aiNode*> order;
    std::vector<aiNode*> pending{root};
    while (!pending.empty()) {
        aiNode* node = pending.back();
        pending.pop_back();
        if (node == nullptr) {
            continue;
        }
        order.push_back(node);
        for (unsigned int i = node->mNumChildren; i > 0; --i) {
            pending.push_back(node->mChildren[i - 1]);
        }
    }
    return order;
}

template <typename T>
void deleteAll(T**& items, unsigned int& count)
{
    for (unsigned int i = 0; i < count; ++i) {
        delete items[i];
    }
    delete[] items;
    items = nullptr;
    count = 0;
}

// The show draws no morph targets; the base shape is what is left.
unsigned dropMorphTargets(aiScene& scene)
{
    unsigned meshes = 0;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh& mesh = *scene.mMeshes[m];
        if (mesh.mNumAnimMeshes > 0) {
            deleteAll(mesh.mAnimMeshes, mesh.mNumAnimMeshes);
            ++meshes;
        }
    }
    for (unsigned int a = 0; a < scene.mNumAnimations; ++a) {
        aiAnimation& animation = *scene.mAnimations[a];
        deleteAll(animation.mMeshChannels, animation.mNumMeshChannels);
        deleteAll(animation.mMorphMeshChannels, animation.mNumMorphMeshChannels);
    }
    return meshes;
}

// The script plays a clip by name, so every clip needs one, and one of its own.
void nameClips(aiScene& scene, SkeletonReport& report)
{
    std::set<std::string> given;
    for (unsigned int a = 0; a < scene.mNumAnimations; ++a) {
        given.insert(nameOf(scene.mAnimations[a]->mName));
    }
    std::set<std::string> used;
    const auto unusedName = [&](const std::string& stem, unsigned& number) {
        std::string name;
        do {
            name = stem + std::to_string(++number);
        } while (given.contains(name) || used.contains(name));
        return name;
    };
    unsigned unnamed = 0;
    unsigned repeated = 0;
    for (unsigned int a = 0; a < scene.mNumAnimations; ++a) {
        aiAnimation& animation = *scene.mAnimations[a];
        std::string name = nameOf(animation.mName);
        unsigned number = 0;
        if (name.empty()) {
            name = unusedName("clip", unnamed);
        } else if (used.contains(name)) {
            number = 1;
            name = unusedName(name.substr(0, longestName), number);
            ++repeated;
        }
        used.insert(name);
        animation.mName.Set(name);
        if (animation.mNumChannels > 0) {
            report.clips.push_back(name);
        }
    }
    if (unnamed > 0) {
        report.adapted.push_back(plural(unnamed, "unnamed clip", "unnamed clips") + " named clip1…");
    }
    if (repeated > 0) {
        report.adapted.push_back(plural(repeated, "clip", "clips") + " whose name came twice numbered");
    }
}

// What `keys` say at `time`: the first key's value before them, the last one's after them,
// and between two keys what `blend` makes of their values at the share of the way.
template <typename Key, typename Blend>
decltype(Key::mValue) valueAt(const Key* keys, unsigned int count, double time, Blend blend)
{
    if (time <= keys[0].mTime) {
        return keys[0].mValue;
    }
    for (unsigned int i = 0; i + 1 < count; ++i) {
        if (time < keys[i + 1].mTime) {
            const double span = keys[i + 1].mTime - keys[i].mTime;
            const auto f = static_cast<ai_real>(span > 0.0 ? (time - keys[i].mTime) / span : 0.0);
            return blend(keys[i].mValue, keys[i + 1].mValue, f);
        }
    }
    return keys[count - 1].mValue;
}

aiVector3D lerp(const aiVector3D& from, const aiVector3D& to, ai_real f)
{
    return from + (to - from) * f;
}

aiQuaternion slerp(const aiQuaternion& from, const aiQuaternion& to, ai_real f)
{
    aiQuaternion between;
    aiQuaternion::Interpolate(between, from, to, f);
    return between.Normalize();
}

bool keysShareTimes(const aiNodeAnim& channel)
{
    if (channel.mNumPositionKeys != channel.mNumRotationKeys) {
        return false;
    }
    for (unsigned int k = 0; k < channel.mNumPositionKeys; ++k) {
        if (channel.mPositionKeys[k].mTime != channel.mRotationKeys[k].mTime) {
            return false;
        }
    }
    return true;
}

// The scene import reads a channel's keys as position and rotation pairs at one time each, and
// files commonly key one without the other (a turn alone); both are sampled at every time either
// has, the one missing altogether held at the node's own pose.
bool pairKeys(aiNodeAnim& channel, const aiNode* node)
{
    if (keysShareTimes(channel) || (channel.mNumPositionKeys == 0 && channel.mNumRotationKeys == 0)) {
        return false;
    }
    aiVector3D ownScale;
    aiVectorKey ownPosition;
    aiQuatKey ownRotation;
    if (node != nullptr) {
        node->mTransformation.Decompose(ownScale, ownRotation.mValue, ownPosition.mValue);
    }
    const aiVectorKey* positions = channel.mNumPositionKeys > 0 ? channel.mPositionKeys : &ownPosition;
    const unsigned int positionCount = std::max(channel.mNumPositionKeys, 1u);
    const aiQuatKey* rotations = channel.mNumRotationKeys > 0 ? channel.mRotationKeys : &ownRotation;
    const unsigned int rotationCount = std::max(channel.mNumRotationKeys, 1u);

    std::vector<double> times;
    for (unsigned int k = 0; k < channel.mNumPositionKeys; ++k) {
        times.push_back(channel.mPositionKeys[k].mTime);
    }
    for (unsigned int k = 0; k < channel.mNumRotationKeys; ++k) {
        times.push_back(channel.mRotationKeys[k].mTime);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    auto* pairedPositions = new aiVectorKey[times.size()];
    auto* pairedRotations = new aiQuatKey[times.size()];
    for (std::size_t k = 0; k < times.size(); ++k) {
        pairedPositions[k] = aiVectorKey(times[k], valueAt(positions, positionCount, times[k], lerp));
        pairedRotations[k] = aiQuatKey(times[k], valueAt(rotations, rotationCount, times[k], slerp));
    }
    delete[] channel.mPositionKeys;
    delete[] channel.mRotationKeys;
    channel.mPositionKeys = pairedPositions;
    channel.mRotationKeys = pairedRotations;
    channel.mNumPositionKeys = channel.mNumRotationKeys = static_cast<unsigned int>(times.size());
    return true;
}

bool isUnit(const aiVector3D& scale)
{
    constexpr float near = 1e-3f;
    return std::abs(scale.x - 1.0f) < near && std::abs(scale.y - 1.0f) < near && std::abs(scale.z - 1.0f) < near;
}

// Poses are played without scale. Scale keys are taken out (the import would only call each
// one unsupported); a node that a clip moves and that is scaled loses its scale while the clip
// plays, which the report says.
void prepareChannels(aiScene& scene, SkeletonReport& report)
{
    unsigned paired = 0;
    unsigned scaled = 0;
    for (unsigned int a = 0; a < scene.mNumAnimations; ++a) {
        aiAnimation& animation = *scene.mAnimations[a];
        for (unsigned int c = 0; c < animation.mNumChannels; ++c) {
            aiNodeAnim& channel = *animation.mChannels[c];
            const aiNode* node = scene.mRootNode->FindNode(channel.mNodeName);
            if (pairKeys(channel, node)) {
                ++paired;
            }
            bool isScaled = false;
            for (unsigned int k = 0; k < channel.mNumScalingKeys; ++k) {
                isScaled = isScaled || !isUnit(channel.mScalingKeys[k].mValue);
            }
            if (node != nullptr) {
                aiVector3D scale;
                aiVector3D position;
                aiQuaternion rotation;
                node->mTransformation.Decompose(scale, rotation, position);
                isScaled = isScaled || !isUnit(scale);
            }
            scaled += isScaled ? 1 : 0;
            delete[] channel.mScalingKeys;
            channel.mScalingKeys = nullptr;
            channel.mNumScalingKeys = 0;
        }
    }
    if (paired > 0) {
        report.adapted.push_back("keys of " + plural(paired, "channel", "channels") + " put on shared times");
    }
    if (scaled > 0) {
        report.leftOut.push_back("scale of " + plural(scaled, "animated node", "animated nodes")
                                 + " (clips play them at scale 1)");
    }
}

struct Bone {
    double influence = 0.0;
    aiMatrix4x4 offset;
    std::string parent; // the nearest bone above it; empty for a root of the skeleton
};

std::map<std::string, Bone> skinBones(const aiScene& scene)
{
    std::map<std::string, Bone> bones;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            const auto [entry, isNew] = bones.try_emplace(nameOf(bone.mName));
            if (isNew) {
                entry->second.offset = bone.mOffsetMatrix;
            }
            for (unsigned int w = 0; w < bone.mNumWeights; ++w) {
                entry->second.influence += bone.mWeights[w].mWeight;
            }
        }
    }
    for (auto& [name, bone] : bones) {
        const aiNode* node = scene.mRootNode->FindNode(name.c_str());
        for (const aiNode* above = node != nullptr ? node->mParent : nullptr; above != nullptr;
             above = above->mParent) {
            if (bones.contains(nameOf(above->mName))) {
                bone.parent = nameOf(above->mName);
                break;
            }
        }
    }
    return bones;
}

// Which bone each bone's weights end up on: itself, a bone above it, or none (empty). Bones
// with the least influence go first, each into the nearest bone above it still kept; only
// when every bone left is a root of the skeleton are roots let go, their weights with them.
std::map<std::string, std::string> reduceBones(std::map<std::string, Bone>& bones, unsigned slots)
{
    std::set<std::string> kept;
    for (const auto& [name, bone] : bones) {
        kept.insert(name);
    }
    std::map<std::string, std::string> into;
    while (kept.size() > slots) {
        const std::string* least = nullptr;
        bool hasParent = false;
        for (const std::string& name : kept) {
            const Bone& bone = bones[name];
            const bool candidateHasParent = !bone.parent.empty();
            if (least == nullptr || (candidateHasParent && !hasParent)
                || (candidateHasParent == hasParent && bone.influence < bones[*least].influence)) {
                least = &name;
                hasParent = candidateHasParent;
            }
        }
        const std::string merged = *least;
        std::string target = bones[merged].parent;
        while (!target.empty() && !kept.contains(target)) {
            target = bones[target].parent;
        }
        if (!target.empty()) {
            bones[target].influence += bones[merged].influence;
        }
        into[merged] = target;
        kept.erase(merged);
    }
    std::map<std::string, std::string> destination;
    for (const auto& [name, bone] : bones) {
        std::string end = name;
        while (!end.empty() && into.contains(end)) {
            end = into[end];
        }
        destination[name] = end;
    }
    return destination;
}

// Rebuilds each mesh's bones from the destinations: a vertex's weights on bones merged into
// one add up on it.
void moveWeights(aiScene& scene, const std::map<std::string, Bone>& bones,
                 const std::map<std::string, std::string>& destination)
{
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh& mesh = *scene.mMeshes[m];
        if (mesh.mNumBones == 0) {
            continue;
        }
        std::vector<std::string> targets;
        std::map<std::string, std::map<unsigned int, float>> weights;
        for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            const std::string& target = destination.at(nameOf(bone.mName));
            if (target.empty()) {
                continue;
            }
            if (!weights.contains(target)) {
                targets.push_back(target);
            }
            std::map<unsigned int, float>& onTarget = weights[target];
            for (unsigned int w = 0; w < bone.mNumWeights; ++w) {
                onTarget[bone.mWeights[w].mVertexId] += bone.mWeights[w].mWeight;
            }
        }
        deleteAll(mesh.mBones, mesh.mNumBones);
        if (targets.empty()) {
            continue;
        }
        mesh.mBones = new aiBone*[targets.size()];
        for (const std::string& target : targets) {
            auto* bone = new aiBone;
            bone->mName.Set(target);
            bone->mOffsetMatrix = bones.at(target).offset;
            const std::map<unsigned int, float>& onTarget = weights[target];
            bone->mNumWeights = static_cast<unsigned int>(onTarget.size());
            bone->mWeights = new aiVertexWeight[onTarget.size()];
            unsigned int w = 0;
            for (const auto& [vertex, weight] : onTarget) {
                bone->mWeights[w++] = aiVertexWeight(vertex, weight);
            }
            mesh.mBones[mesh.mNumBones++] = bone;
        }
    }
}

void fitBones(aiScene& scene, unsigned freeBoneSlots, SkeletonReport& report)
{
    if (report.bonesInFile <= freeBoneSlots) {
        return;
    }
    std::map<std::string, Bone> bones = skinBones(scene);
    const std::map<std::string, std::string> destination = reduceBones(bones, freeBoneSlots);
    moveWeights(scene, bones, destination);
    report.bones = skinBoneCount(scene);
    if (report.bones == 0) {
        report.leftOut.push_back("its skin: no bone slot is free, so it stays in its bind pose");
        return;
    }
    unsigned merged = 0;
    unsigned dropped = 0;
    for (const auto& [name, end] : destination) {
        merged += !end.empty() && end != name ? 1 : 0;
        dropped += end.empty() ? 1 : 0;
    }
    if (merged > 0) {
        report.adapted.push_back(plural(merged, "bone", "bones") + " merged into their parents to fit "
                                 + plural(freeBoneSlots, "free bone slot", "free bone slots"));
    }
    if (dropped > 0) {
        report.leftOut.push_back(plural(dropped, "root bone", "root bones") + " with the least influence, to fit "
                                 + plural(freeBoneSlots, "free bone slot", "free bone slots")
                                 + " (what they held stays still)");
    }
}

// A name of the model's own that no other node of the model has.
std::string uniqueName(const std::string& wanted, std::set<std::string>& taken)
{
    std::string name = wanted.substr(0, longestName);
    for (unsigned n = 2; taken.contains(name); ++n) {
        name = wanted.substr(0, longestName) + "#" + std::to_string(n);
    }
    taken.insert(name);
    return name;
}

// Bones are numbered by name across the whole show and script members find objects by part of
// their name, so the nodes that move get the model's name in front of their own. A node of the
// file named "Armature" would be taken for the show's armature; it becomes a plain node.
void renameMovingNodes(aiScene& scene, const std::string& modelName)
{
    std::set<std::string> moving;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
            moving.insert(nameOf(mesh.mBones[b]->mName));
        }
    }
    for (unsigned int a = 0; a < scene.mNumAnimations; ++a) {
        const aiAnimation& animation = *scene.mAnimations[a];
        for (unsigned int c = 0; c < animation.mNumChannels; ++c) {
            moving.insert(nameOf(animation.mChannels[c]->mNodeName));
        }
    }

    const std::vector<aiNode*> nodes = nodesInOrder(scene.mRootNode);
    std::set<std::string> taken;
    for (const aiNode* node : nodes) {
        taken.insert(nameOf(node->mName));
    }
    std::map<std::string, std::string> renamed;
    for (aiNode* node : nodes) {
        const std::string name = nameOf(node->mName);
        // Bones and channels name the first node of their name, as the import finds them.
        if ((moving.contains(name) && !renamed.contains(name)) || name == "Armature") {
            const std::string ownName = uniqueName(modelName + ":" + name, taken);
            if (!renamed.contains(name)) {
                renamed[name] = ownName;
            }
            node->mName.Set(ownName);
        }
    }

    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
            if (const auto found = renamed.find(nameOf(mesh.mBones[b]->mName)); found != renamed.end()) {
                mesh.mBones[b]->mName.Set(found->second);
            }
        }
    }
    for (unsigned int a = 0; a < scene.mNumAnimations; ++a) {
        const aiAnimation& animation = *scene.mAnimations[a];
        for (unsigned int c = 0; c < animation.mNumChannels; ++c) {
            aiNodeAnim& channel = *animation.mChannels[c];
            if (const auto found = renamed.find(nameOf(channel.mNodeName)); found != renamed.end()) {
                channel.mNodeName.Set(found->second);
            }
        }
    }
}

// The scene import poses only what lies below a node named "Armature", and puts that node
// itself at the identity; a new one at the identity, below a new top node, changes no pose.
void putBelowArmature(aiScene& scene, const std::string& modelName)
{
    auto* armature = new aiNode("Armature");
    aiNode* modelRoot = scene.mRootNode;
    armature->addChildren(1, &modelRoot);
    auto* top = new aiNode(modelName.substr(0, longestName));
    top->addChildren(1, &armature);
    scene.mRootNode = top;
}

bool hasChannels(const aiScene& scene)
{
    for (unsigned int a = 0; a < scene.mNumAnimations; ++a) {
        if (scene.mAnimations[a]->mNumChannels > 0) {
            return true;
        }
    }
    return false;
}

} // namespace

unsigned skinBoneCount(const aiScene& scene)
{
    std::set<std::string> names;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
            names.insert(nameOf(mesh.mBones[b]->mName));
        }
    }
    return static_cast<unsigned>(names.size());
}

SkeletonReport adaptSkeleton(aiScene& scene, const std::string& modelName, unsigned freeBoneSlots)
{
    SkeletonReport report;
    report.bonesInFile = skinBoneCount(scene);
    report.bones = report.bonesInFile;
    if (const unsigned morphed = dropMorphTargets(scene); morphed > 0) {
        report.leftOut.push_back("morph targets of " + plural(morphed, "mesh", "meshes") + " (base shape shown)");
    }
    if (scene.mRootNode == nullptr || (report.bonesInFile == 0 && !hasChannels(scene))) {
        return report;
    }
    nameClips(scene, report);
    prepareChannels(scene, report);
    fitBones(scene, freeBoneSlots, report);
    renameMovingNodes(scene, modelName);
    putBelowArmature(scene, modelName);
    report.adapted.push_back("Armature added");
    return report;
}
