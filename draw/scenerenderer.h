#pragma once

#include "draw/objectrecord.h"
#include "draw/scenegpu.h"
#include "draw/scenepose.h"
#include "engine/shader.h"
#include "engine/staticmesh.h"
#include "scene/keyframe.h"
#include "scene/particlesystem.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class SceneObject;

// The picture of the scene at a show time: the tree posed, its records on the GPU, the
// particles the character leaves, all drawn with the scene's programs from the one merged mesh.
class SceneRenderer {
public:
    // What a draw is seen through: the camera's matrices and where the character's feet are,
    // for his shadow.
    struct View {
        glm::mat4 viewProjection{1.0f};
        glm::vec3 cameraPosition{0.0f};
        glm::vec3 feetPosition{0.0f};
        // Rows along the bottom that something opaque will cover: the scene leaves them out.
        int coveredRows = 0;
    };

    // Needs a current GL context; `sceneRoot` must outlive the renderer.
    explicit SceneRenderer(SceneObject& sceneRoot);

    // False when a program of the scene or its particles did not build from its files
    // (reported as they were read): nothing can be drawn then.
    bool built() const;

    // The tree posed at show time `time`: each object's animation, then its records and bone
    // matrices (CPU only; no allocation once they have grown). Only what plays a track or
    // clips, and what lies below it, is posed, but after tracksChanged every object is.
    void pose(float time);
    // The script gave objects new tracks: the next pose finds again what moves.
    void tracksChanged() { _pose.tracksChanged(); }
    // From the next pose on, `node` changed by `change` after the script poses it (a drag's
    // preview), until clearOverride (see ScenePose).
    void setOverride(SceneObject& node, const PoseChange& change) { _pose.setOverride(node, change); }
    void clearOverride() { _pose.clearOverride(); }
    // The posed records written for the GPU's next frame.
    void upload();
    // The particles moved on by `step` to show time `time`, new ones leaving the emitter where
    // `emitterAt` puts it. After a jump they are rebuilt for `time`, on a grid of
    // JumpRebuildRate steps a second, as playing there leaves them.
    void simulate(float time, float step, bool jumped, const EmitterPath& emitterAt);
    // The particles at step `k` of `grid`: one step on from the last, or rebuilt.
    void simulateAt(const StepGrid& grid, std::int64_t k, const EmitterPath& emitterAt);

    static constexpr double JumpRebuildRate = 30.0;
    // Clears the bound framebuffer and draws the scene and its particles as `view` sees them.
    void draw(const View& view);

    // The programs the scene and its particles are drawn with, to be rebuilt from their files.
    std::vector<Shader*> programs() const;

    SceneObject& sceneRoot() const { return _sceneRoot; }
    const SceneGpu& gpu() const { return *_gpu; }
    SceneGpu& gpu() { return *_gpu; }
    // The merged mesh; none when the scene has no mesh.
    const StaticMesh* mesh() const { return _mesh ? &*_mesh : nullptr; }
    Shader& program() const { return *_program; }
    const std::vector<ObjectRecord>& objectRecords() const { return _objectRecords; }
    // Where the scene's meshes stand as it was built (empty without any): its size for the
    // free camera's speed.
    const Box& bounds() const { return _bounds; }
    const std::vector<glm::mat4>& boneMatrices() const { return _boneMatrices; }
    const ParticleSystem& particles() const { return *_particles; }
    ParticleSystem& particles() { return *_particles; }

private:
    void setLight();

    SceneObject& _sceneRoot;
    std::shared_ptr<Shader> _program;
    std::optional<StaticMesh> _mesh;
    // The five storage buffers of the scene program, the per-frame ring and the culled draw.
    std::unique_ptr<SceneGpu> _gpu;
    ScenePose _pose;
    // Whether the last pose wrote every record, not only those of what moves.
    bool _posedWhole = true;
    std::vector<ObjectRecord> _objectRecords;
    // Empty (min above max) until a mesh is placed in it.
    Box _bounds{glm::vec3(1.0f), glm::vec3(-1.0f)};
    std::vector<glm::mat4> _boneMatrices;
    std::unique_ptr<ParticleSystem> _particles;
};
