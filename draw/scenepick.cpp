#include "draw/scenepick.h"

#include "assets/shader/sceneconstants.h"
#include "draw/scenerecords.h"
#include "scene/armatureobject.h"
#include "scene/sceneobject.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The distance along the ray to the triangle a, b, c, from either side, or none.
std::optional<float> hitTriangle(const Ray& ray, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    const glm::vec3 ab = b - a;
    const glm::vec3 ac = c - a;
    const glm::vec3 p = glm::cross(ray.direction, ac);
    const float determinant = glm::dot(ab, p);
    // A ray in the triangle's plane meets no face of it.
    if (determinant == 0.0f) {
        return std::nullopt;
    }
    const float inverse = 1.0f / determinant;
    const glm::vec3 s = ray.origin - a;
    const float u = glm::dot(s, p) * inverse;
    if (u < 0.0f || u > 1.0f) {
        return std::nullopt;
    }
    const glm::vec3 q = glm::cross(s, ab);
    const float v = glm::dot(ray.direction, q) * inverse;
    if (v < 0.0f || u + v > 1.0f) {
        return std::nullopt;
    }
    const float t = glm::dot(ac, q) * inverse;
    return t >= 0.0f ? std::optional<float>(t) : std::nullopt;
}

// Whether the ray meets the box [low, high] nearer than `limit`.
bool hitsBox(const Ray& ray, const glm::vec3& low, const glm::vec3& high, float limit)
{
    float near = 0.0f;
    float far = limit;
    for (int axis = 0; axis < 3; ++axis) {
        if (ray.direction[axis] == 0.0f) {
            if (ray.origin[axis] < low[axis] || ray.origin[axis] > high[axis]) {
                return false;
            }
            continue;
        }
        float enter = (low[axis] - ray.origin[axis]) / ray.direction[axis];
        float leave = (high[axis] - ray.origin[axis]) / ray.direction[axis];
        if (enter > leave) {
            std::swap(enter, leave);
        }
        near = std::max(near, enter);
        far = std::min(far, leave);
        if (near > far) {
            return false;
        }
    }
    return true;
}

// A vertex as the scene program bends it before placing it: the same turn and wave.
glm::vec3 bent(glm::vec3 p, const ObjectRecord& record)
{
    if (record.twist != 0.0f) {
        const float angle = record.twist * std::max(p.y, 0.0f) * 0.5f;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        p = {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
    }
    if (record.flagPhase >= 0.0f) {
        const float amplitude = static_cast<float>(QM_FLAG_WAVE_REACH) * std::max(p.x, 0.0f);
        p.z += amplitude * std::sin(2.2f * p.x - record.flagPhase * 2.0f + p.y * 0.6f);
    }
    return p;
}

// The matrix that places a skinned vertex, as the scene program blends it (its weights made to
// sum to 1); none for a vertex no bone moves, which its object's matrix places.
std::optional<glm::mat4> skin(const BoneWeights& weights, const std::vector<glm::mat4>& bones)
{
    glm::mat4 blend(0.0f);
    float total = 0.0f;
    const std::size_t count = std::min(BoneWeights::MaximumBones, bones.size());
    for (std::size_t k = 0; k < count; ++k) {
        blend += weights.weights[k] * bones[k];
        total += weights.weights[k];
    }
    if (!(total > 0.0f)) {
        return std::nullopt;
    }
    return blend * (1.0f / total);
}

// A node's vertices where the picture has them and the ray in the same space: the world for a
// skinned node, whose vertices each have a matrix of their own; the node's own space otherwise.
struct PlacedMesh {
    std::vector<glm::vec3> positions;
    Ray ray;
};

PlacedMesh place(const SceneObject& node, const Ray& ray, float time, const std::vector<glm::mat4>& bones)
{
    const ObjectRecord record = frameRecordOf(node, time);
    const std::vector<glm::vec3>& modelled = node._geometry.positions;
    PlacedMesh mesh;
    mesh.positions.reserve(modelled.size());
    if (node.skinned) {
        mesh.ray = ray;
        for (std::size_t i = 0; i < modelled.size(); ++i) {
            const std::optional<glm::mat4> matrix
                = i < node.boneWeights.size() ? skin(node.boneWeights[i], bones) : std::nullopt;
            mesh.positions.push_back(
                glm::vec3(matrix.value_or(record.modelMatrix) * glm::vec4(bent(modelled[i], record), 1.0f)));
        }
        return mesh;
    }
    // An affine map keeps t: the point at t along the ray in the node's space is the point at t
    // along it in the world.
    const glm::mat4 toLocal = glm::inverse(record.modelMatrix);
    mesh.ray.origin = glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f));
    mesh.ray.direction = glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f));
    for (const glm::vec3& p : modelled) {
        mesh.positions.push_back(bent(p, record));
    }
    return mesh;
}

bool bends(const SceneObject& node, float time)
{
    const ObjectRecord record = frameRecordOf(node, time);
    return record.twist != 0.0f || record.flagPhase >= 0.0f;
}

// As the renderer has them: a bone no node writes places nothing.
std::vector<glm::mat4> posedBones(SceneObject& root)
{
    std::vector<glm::mat4> bones(boneNames.size(), glm::mat4(0.0f));
    root.traverse([&bones](SceneObject* node) { node->writeBoneMatrix(bones); });
    return bones;
}

} // namespace

Ray rayThrough(const glm::mat4& viewProjection, const glm::vec2& point)
{
    const glm::mat4 toWorld = glm::inverse(viewProjection);
    const glm::vec4 near = toWorld * glm::vec4(point, -1.0f, 1.0f);
    const glm::vec4 far = toWorld * glm::vec4(point, 1.0f, 1.0f);
    Ray ray;
    ray.origin = glm::vec3(near) / near.w;
    ray.direction = glm::normalize(glm::vec3(far) / far.w - ray.origin);
    return ray;
}

std::optional<ScenePick> pickScene(SceneObject& root, const Ray& ray, float time)
{
    const std::vector<glm::mat4> bones = posedBones(root);

    std::optional<ScenePick> nearest;
    root.traverse([&](SceneObject* node) {
        if (!node->_hasMesh) {
            return;
        }
        const float limit = nearest ? nearest->distance : std::numeric_limits<float>::infinity();
        // Most nodes are missed by far: their own box, in their own space, says so at once.
        if (!node->skinned && !bends(*node, time)) {
            const glm::mat4 toLocal = glm::inverse(node->_worldTransform);
            const Ray local{glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f)),
                            glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f))};
            if (!hitsBox(local, node->_geometry.boundsMin, node->_geometry.boundsMax, limit)) {
                return;
            }
        }
        const PlacedMesh mesh = place(*node, ray, time, bones);
        const std::vector<std::uint32_t>& indices = node->_geometry.indices;
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            if (indices[i] >= mesh.positions.size() || indices[i + 1] >= mesh.positions.size()
                || indices[i + 2] >= mesh.positions.size()) {
                continue;
            }
            const std::optional<float> t = hitTriangle(mesh.ray, mesh.positions[indices[i]],
                                                       mesh.positions[indices[i + 1]], mesh.positions[indices[i + 2]]);
            if (t && (!nearest || *t < nearest->distance)) {
                nearest = ScenePick{node, i / 3, *t};
            }
        }
    });
    return nearest;
}

Box posedBounds(SceneObject& object, float time)
{
    // Bones may be written by nodes anywhere in the tree, not only below the object: read only
    // for an object that has a skinned mesh, as most have none.
    std::optional<std::vector<glm::mat4>> bones;
    const auto posed = [&object, &bones]() -> const std::vector<glm::mat4>& {
        if (!bones) {
            SceneObject* root = &object;
            while (root->_parent != nullptr) {
                root = root->_parent;
            }
            bones = posedBones(*root);
        }
        return *bones;
    };
    Box box{glm::vec3(std::numeric_limits<float>::infinity()), glm::vec3(-std::numeric_limits<float>::infinity())};
    const auto hold = [&box](const glm::vec3& p) {
        box.min = glm::min(box.min, p);
        box.max = glm::max(box.max, p);
    };
    object.traverse([&](SceneObject* node) {
        if (!node->_hasMesh || node->_geometry.positions.empty()) {
            return;
        }
        if (!node->skinned && !bends(*node, time)) {
            const Box placed
                = transformed(Box{node->_geometry.boundsMin, node->_geometry.boundsMax}, node->_worldTransform);
            hold(placed.min);
            hold(placed.max);
            return;
        }
        static const std::vector<glm::mat4> unskinned;
        const PlacedMesh mesh = place(*node, Ray{}, time, node->skinned ? posed() : unskinned);
        const glm::mat4 toWorld = node->skinned ? glm::mat4(1.0f) : node->_worldTransform;
        for (const glm::vec3& p : mesh.positions) {
            hold(glm::vec3(toWorld * glm::vec4(p, 1.0f)));
        }
    });
    return box;
}
