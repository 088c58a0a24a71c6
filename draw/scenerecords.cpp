/*
 * Walks the scene tree and turns its nodes into flat lists for drawing. gatherSceneRecords makes
 * the full set, from geometry to bone matrices, while collectFrameRecords refills just the two
 * lists that change with time. Both count mesh nodes in traversal order, so a record's index means
 * the same node in either result as long as the tree keeps its shape.
 */
#include "draw/scenerecords.h"

#include "draw/weights.h"
#include "log/log.h"
#include "scene/armatureobject.h"
#include "scene/material.h"
#include "scene/sceneobject.h"
#include "scene/specialobject.h"

namespace {

// Copies the matrices as they stand, so the node must be posed first; twist and flagPhase keep
// their defaults until frameRecordOf fills them.
ObjectRecord recordOf(const SceneObject& node)
{
    ObjectRecord record;
    record.modelMatrix = node._worldTransform;
    record.normalMatrix = node._normalMatrix;
    return record;
}

void resetBoneMatrices(std::vector<glm::mat4>& boneMatrices)
{
    boneMatrices.clear();
    // After the clear, resize zeroes the whole list; without it, old matrices would stay wherever
    // no node writes one.
    boneMatrices.resize(boneNames.size(), glm::mat4(0.0f));
}

void appendMaterial(const SceneObject& node, std::vector<FragmentData>& materials)
{
    if (node._material) {
        node._material->setFragmentData(materials);
        return;
    }
    // Keep draws and material records paired even for a mesh without a material.
    Log::error() << "Mesh " << node._name << " has no material.";
    materials.push_back(FragmentData{});
}

} // namespace

ObjectRecord frameRecordOf(const SceneObject& node, float t)
{
    ObjectRecord record = recordOf(node);
    animateSpecialObject(node._name, t, record.twist, record.flagPhase);
    return record;
}

SceneRecords gatherSceneRecords(SceneObject& root)
{
    SceneRecords records;
    resetBoneMatrices(records.boneMatrices);
    root.traverse([&](SceneObject* node) {
        if (node->_hasMesh) {
            records.geometry.push_back(node->_geometry);
            records.objects.push_back(recordOf(*node));
            appendMaterial(*node, records.materials);
            if (node->skinned) {
                // The offset is taken before the insert: after a first skinned mesh with 100
                // weights, the second starts at 100.
                records.weightOffsets.push_back(static_cast<std::uint32_t>(records.weights.size()));
                records.weights.insert(records.weights.end(), node->boneWeights.begin(), node->boneWeights.end());
            } else {
                records.weightOffsets.push_back(NotSkinned);
            }
        }
        // Outside the mesh test, because a bone node need not have a mesh.
        node->writeBoneMatrix(records.boneMatrices);
    });
    // Works on the gathered copies, so the nodes' own boneWeights stay unchanged.
    normaliseWeights(records.weights);
    return records;
}

void collectFrameRecords(SceneObject& root, float t, std::vector<ObjectRecord>& objects,
                         std::vector<glm::mat4>& boneMatrices)
{
    objects.clear();
    resetBoneMatrices(boneMatrices);
    // The visitor captures one reference, so it fits in std::function's own storage and
    // a frame allocates nothing.
    struct Frame {
        float t;
        std::vector<ObjectRecord>& objects;
        std::vector<glm::mat4>& boneMatrices;
    } frame{t, objects, boneMatrices};
    root.traverse([&frame](SceneObject* node) {
        if (node->_hasMesh) {
            frame.objects.push_back(frameRecordOf(*node, frame.t));
        }
        node->writeBoneMatrix(frame.boneMatrices);
    });
}
