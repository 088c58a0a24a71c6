#pragma once

#include "draw/sceneculling.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <optional>

class SceneObject;

// A half-line in world space: the points origin + t × direction for t ≥ 0.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
};

// The ray under a point of the picture (x and y from -1 to 1, y up) for a camera whose view
// and projection are `viewProjection`, perspective or orthographic alike: from the near plane
// into the picture, its direction of unit length so that t is a distance.
Ray rayThrough(const glm::mat4& viewProjection, const glm::vec2& point);

// What a ray met first.
struct ScenePick {
    SceneObject* node = nullptr; // the mesh node
    std::size_t triangle = 0;    // of the node's mesh, in index order
    float distance = 0.0f;       // along the ray
};

// The mesh node whose triangle the ray meets first (from either side), as the picture shows
// it: placed as the tree is posed now (world transforms and skeletons as last updated) and
// bent as the scene program bends it at `time` (pieces that twist and cloth that waves).
// None when the ray meets no triangle. Bones are read from boneNames as the scene program
// reads them.
std::optional<ScenePick> pickScene(SceneObject& root, const Ray& ray, float time);

// The world box of the meshes at and below `object` as the picture shows them, posed and bent
// as pickScene finds them (a skinned mesh in its pose, vertex by vertex); empty when it holds
// no mesh.
Box posedBounds(SceneObject& object, float time);
