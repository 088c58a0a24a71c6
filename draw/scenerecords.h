#pragma once

#include "assets/shader/sceneconstants.h"

#include "draw/objectrecord.h"
#include "engine/geometrydata.h"
#include "scene/fragmentdata.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <vector>

class SceneObject;

// Weight offset of a mesh node that is not skinned.
inline constexpr std::uint32_t NotSkinned = QM_NOT_SKINNED;

// Everything the scene program needs of the scene tree, gathered in traversal order:
// entry k of geometry, objects, materials and weightOffsets belongs to the k-th mesh node.
struct SceneRecords {
    std::vector<GeometryData> geometry;
    std::vector<ObjectRecord> objects;
    std::vector<FragmentData> materials;
    std::vector<BoneWeights> weights; // normalised
    std::vector<std::uint32_t> weightOffsets;
    std::vector<glm::mat4> boneMatrices;
};

SceneRecords gatherSceneRecords(SceneObject& root);

// A mesh node's record at time t: its matrices, and the twist and flag of its name.
ObjectRecord frameRecordOf(const SceneObject& node, float t);

// Rebuilds the per-frame records into the existing lists (no allocation once they have
// grown): object records with the twist and flag of time t, and the bone matrices.
void collectFrameRecords(SceneObject& root, float t, std::vector<ObjectRecord>& objects,
                         std::vector<glm::mat4>& boneMatrices);
