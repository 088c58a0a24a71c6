/*
 * Gives bones their slots in the shared boneNames list and turns each skin's per-bone weight lists
 * into per-vertex arrays indexed by slot. A file is handled in two passes: the first only counts
 * the names that still need a slot, the second hands slots out and writes to bones and meshes. A
 * file that does not fit is therefore left before anything has changed.
 */
#include "scene/skinbinding.h"

#include "engine/geometrydata.h"
#include "log/log.h"
#include "scene/armatureobject.h"

#include <algorithm>

namespace {

// Gives boneNames.size() for a name without a slot, which bindFile uses as its test for an
// unnumbered bone.
std::size_t slotOf(const std::string& name)
{
    return static_cast<std::size_t>(std::find(boneNames.begin(), boneNames.end(), name) - boneNames.begin());
}

void bindFile(const FileSkins& file)
{
    std::vector<std::string> needed;
    std::size_t unnumbered = 0;
    for (const Skin& skin : file.skins) {
        for (const SkinBone& bone : skin.bones) {
            // A bone used by several skins counts once, and one numbered by an earlier file takes
            // no new slot.
            if (std::find(needed.begin(), needed.end(), bone.name) == needed.end()) {
                needed.push_back(bone.name);
                unnumbered += slotOf(bone.name) == boneNames.size() ? 1 : 0;
            }
        }
    }
    if (boneNames.size() + unnumbered > BoneWeights::MaximumBones) {
        Log::error() << "The skin of " << file.path << " needs " << unnumbered << " bone slots, but the scene has "
                     << BoneWeights::MaximumBones - boneNames.size() << " of its " << BoneWeights::MaximumBones
                     << " left; it stays in its bind pose.";
        return;
    }
    for (const std::string& name : needed) {
        if (slotOf(name) == boneNames.size()) {
            boneNames.push_back(name);
        }
    }
    for (const Skin& skin : file.skins) {
        std::vector<BoneWeights> weights(skin.vertexCount);
        for (const SkinBone& bone : skin.bones) {
            const std::size_t slot = slotOf(bone.name);
            bone.object->_boneIndex = static_cast<std::int32_t>(slot);
            bone.object->_isBone = true;
            bone.object->_offsetMatrix = bone.offset;
            for (const auto& [vertex, weight] : bone.weights) {
                // `vertex` must be below the skin's vertexCount, and a vertex listed twice for one
                // bone keeps the later weight.
                weights[vertex].weights[slot] = weight;
            }
        }
        skin.mesh->boneWeights = std::move(weights);
        skin.mesh->skinned = true;
    }
}

} // namespace

void bindSkins(std::vector<FileSkins> files)
{
    std::stable_partition(files.begin(), files.end(), [](const FileSkins& file) { return !file.brought; });
    for (const FileSkins& file : files) {
        if (!file.skins.empty()) {
            bindFile(file);
        }
    }
}
