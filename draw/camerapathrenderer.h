#pragma once

#include "draw/camerapath.h"
#include "engine/buffer.h"
#include "engine/shader.h"

#include <GL/glew.h>
#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Draws the scripted camera's keys and path into the scene for the author flying the free
// camera: one line program ("camerapath" in the shader folder) over a vertex array of
// PathVertex lines, made again only when the track's revision, the framing or the selected
// keys change: a frame costs nothing for the keys of a track that stayed as it was.
class CameraPathRenderer {
public:
    // Needs a current GL context.
    CameraPathRenderer();
    ~CameraPathRenderer();
    CameraPathRenderer(const CameraPathRenderer&) = delete;
    CameraPathRenderer& operator=(const CameraPathRenderer&) = delete;

    // False when the line program did not build from its files (reported as they were read).
    bool built() const { return _program->built(); }
    Shader& program() const { return *_program; }

    // The lines of `track` framed as `bounds` frame a view, the keys `selected` highlighted.
    // `revision` names what the track holds: a track that changed comes with another one.
    void show(const AnimationTrack& track, std::uint64_t revision, const ViewBounds& bounds,
              const std::vector<std::size_t>& selected);
    // Draws the lines last shown into the bound framebuffer, over whatever is there.
    void draw(const glm::mat4& viewProjection);

    std::size_t vertexCount() const { return _count; }

private:
    std::shared_ptr<Shader> _program;
    GLuint _vao = 0;
    std::optional<Buffer> _vertices;
    std::size_t _count = 0;
    // What the lines were made from.
    std::optional<std::uint64_t> _shownRevision;
    std::vector<std::size_t> _shownSelected;
    ViewBounds _shownBounds{};
};
