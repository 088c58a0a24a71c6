#pragma once

#include "draw/camerapath.h"
#include "engine/buffer.h"
#include "engine/shader.h"

#include <GL/glew.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Draws the scripted camera's keys and path into the scene for the author flying the free
// camera: one line program ("camerapath" in the shader folder) over vertex arrays of
// PathVertex lines. The track's lines are made again only when the track's revision or the
// framing changes, the selected keys' lines (drawn over them) only when the selection does;
// a frame draws only the runs of lines whose bounds reach into the view (tested a group of
// runs at a time), so a track of a million keys costs a frame what the few in sight cost.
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
    // Draws the lines last shown that reach into the view into the bound framebuffer, over
    // whatever is there.
    void draw(const glm::mat4& viewProjection);

    // Vertices of the track's lines and the selection's.
    std::size_t vertexCount() const { return _count + _selectedCount; }
    // Vertices the last draw gave the GPU.
    std::size_t drawnVertexCount() const { return _drawn; }

private:
    // A run of consecutive lines and the box that holds them.
    struct Run {
        GLint first;
        GLsizei count;
        glm::vec3 low;
        glm::vec3 high;
    };
    // Runs `first` to `end` (not included) and the box that holds them all.
    struct Group {
        std::size_t first;
        std::size_t end;
        glm::vec3 low;
        glm::vec3 high;
    };
    // Puts `lines` into `buffer` (bound to `vao`), made anew only when they outgrow it.
    static void upload(const std::vector<PathVertex>& lines, std::optional<Buffer>& buffer, GLuint vao,
                       const char* label);

    std::shared_ptr<Shader> _program;
    GLuint _vao = 0;
    GLuint _selectedVao = 0;
    std::optional<Buffer> _vertices;
    std::optional<Buffer> _selectedVertices;
    std::size_t _count = 0;
    std::size_t _selectedCount = 0;
    std::size_t _drawn = 0;
    std::vector<Run> _runs;
    std::vector<Group> _groups;
    // The runs in view this frame, as glMultiDrawArrays takes them.
    std::vector<GLint> _firsts;
    std::vector<GLsizei> _counts;
    // What the lines were made from.
    std::optional<std::uint64_t> _shownRevision;
    std::vector<std::size_t> _shownSelected;
    ViewBounds _shownBounds{};
};
