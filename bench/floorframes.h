#pragma once

#include "engine/framering.h"
#include "engine/shader.h"
#include "showfigures.h"

#include "draw/sceneculling.h"
#include "draw/scenerecords.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class GpuTimer;
class Presenter;
class Quillmoor;
class RenderTarget;
class StaticMesh;
class Buffer;

// What a frame of the show was, kept to draw the floors of the very same frames.
struct FrameState {
    glm::mat4 viewProjection;
    std::vector<ObjectRecord> objects;
    std::vector<glm::mat4> bones;
};

// The floors a frame of the show cannot go below, drawn on the same target for the very frames
// the show just drew, a second or so after them, so that both see much the same load on the
// machine: a clear alone, all the scene's geometry, what is in view, and that with one texture
// sample a pixel. Positions only, one flat colour: the raster floor.
class FloorFrames {
public:
    FloorFrames(Quillmoor& show, const RenderTarget& target, Presenter& presenter);
    ~FloorFrames();
    FloorFrames(const FloorFrames&) = delete;
    FloorFrames& operator=(const FloorFrames&) = delete;

    // Objects in the scene.
    std::size_t objects() const { return _seen.size(); }
    // Each floor drawn over `states`, its times added to `figures`.
    void draw(const std::vector<FrameState>& states, ShowFigures& figures);

private:
    enum class Floor { Clear, AllGeometry, VisibleGeometry, TexturedGeometry };
    void drawFrame(Floor kind, const FrameState& state, const GpuTimer& gpu, ShowFigures* figures);

    const RenderTarget& _target;
    Presenter& _presenter;
    const StaticMesh* _mesh;
    const Buffer& _materials;
    std::unique_ptr<SceneCulling> _cull;
    std::vector<DrawElementsIndirectCommand> _seen;
    std::vector<DrawElementsIndirectCommand> _none;
    std::uint64_t _commandsAt = 0;
    std::unique_ptr<FrameRing> _ring;
    std::unique_ptr<Shader> _plainProgram;
    std::unique_ptr<Shader> _texturedProgram;
};
