#pragma once

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class ArmatureObject;
class SceneObject;

// One bone of a skinned mesh as its file gives it: the object it moves, its offset (inverse
// bind) matrix and the (vertex, weight) pairs of the mesh it moves.
struct SkinBone {
    std::string name;
    ArmatureObject* object = nullptr;
    glm::mat4 offset{1.0f};
    std::vector<std::pair<unsigned int, float>> weights;
};

struct Skin {
    SceneObject* mesh = nullptr;
    std::size_t vertexCount = 0;
    std::vector<SkinBone> bones;
};

// The skinned meshes of one model file, waiting for bone slots. `brought` is set for a model
// the import step brought in (see modelanswer::BroughtInKey).
struct FileSkins {
    std::string path;
    bool brought = false;
    std::vector<Skin> skins;
};

// Numbers the files' bones in boneNames and gives their meshes their weights. A vertex holds
// the weights of seven bones, so the whole scene has seven slots: the show's own files take
// theirs first, in the order given, then the models brought in. A file takes all the slots
// its skins need or none: one that does not fit stays in its bind pose, with one line.
void bindSkins(std::vector<FileSkins> files);
