#pragma once

#include "draw/handles.h"
#include "draw/sceneculling.h"
#include "engine/buffer.h"
#include "engine/shader.h"

#include <GL/glew.h>
#include <glm/mat4x4.hpp>

#include <memory>
#include <optional>
#include <vector>

// What marks the selected object in the picture: its world box and, with the free camera, the
// handles at its origin, one of them lit (under the pointer or being dragged).
struct SelectionMarks {
    Box box;
    std::optional<HandleLayout> handles;
    std::optional<Handle> lit;
};

// Draws the selected object's marks into the scene for the author: one program ("handles" in
// the shader folder) over one small buffer written each frame, the box's edges and the
// handles' lines as lines, the arrows' heads and the squares' translucent faces as triangles.
// They are seen through the scene, never hidden by it.
class SelectionRenderer {
public:
    // Needs a current GL context.
    SelectionRenderer();
    ~SelectionRenderer();
    SelectionRenderer(const SelectionRenderer&) = delete;
    SelectionRenderer& operator=(const SelectionRenderer&) = delete;

    // False when the program did not build from its files (reported as they were read).
    bool built() const { return _program->built(); }
    Shader& program() const { return *_program; }

    // Draws `marks` into the bound framebuffer, over whatever is there.
    void draw(const glm::mat4& viewProjection, const SelectionMarks& marks);

private:
    std::shared_ptr<Shader> _program;
    GLuint _vao = 0;
    std::optional<Buffer> _vertices;
    // Made once, and kept, so that a frame allocates nothing.
    std::vector<PathVertex> _triangles;
    std::vector<PathVertex> _lines;
};
