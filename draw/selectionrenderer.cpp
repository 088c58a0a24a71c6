/*
 * Draws the marks of a selection, its handles and the box around it, over a picture already drawn.
 * Each draw collects the vertices anew on the CPU, triangles apart from lines, and puts both into
 * one buffer, triangles first. The vertex array is set up once, but the buffer is attached in
 * draw, where it is created.
 */
#include "draw/selectionrenderer.h"

#include "draw/marksstate.h"

#include "engine/gldebug.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::uint32_t BoxColour = pathColour(255, 150, 30);

// The box's twelve edges, as pairs of corners numbered by their bits (1 x, 2 y, 4 z high).
constexpr std::array<int, 24> BoxEdges{0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};

} // namespace

SelectionRenderer::SelectionRenderer() : _program(getShader("handles"))
{
    glCreateVertexArrays(1, &_vao);
    labelObject(GL_VERTEX_ARRAY, _vao, "selection marks");
    glEnableVertexArrayAttrib(_vao, 0);
    glVertexArrayAttribFormat(_vao, 0, 3, GL_FLOAT, GL_FALSE, offsetof(PathVertex, position));
    glVertexArrayAttribBinding(_vao, 0, 0);
    glEnableVertexArrayAttrib(_vao, 1);
    // GL_TRUE scales the bytes to 0 to 1, so a channel of 150 reaches the shader as about 0.59.
    glVertexArrayAttribFormat(_vao, 1, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(PathVertex, colour));
    glVertexArrayAttribBinding(_vao, 1, 0);
}

SelectionRenderer::~SelectionRenderer()
{
    glDeleteVertexArrays(1, &_vao);
}

void SelectionRenderer::draw(const glm::mat4& viewProjection, const SelectionMarks& marks)
{
    if (!built()) {
        return;
    }
    // Cleared first, or the last draw's handles would remain when marks.handles is null.
    _triangles.clear();
    _lines.clear();
    if (marks.handles) {
        _triangles = marks.handles->triangles(marks.lit);
        _lines = marks.handles->lines(marks.lit);
    }
    if (!marks.box.empty()) {
        // Corner 5 is 1 + 4, so it takes the high x, low y and high z; paired with corner 4 it
        // makes an edge along x.
        for (const int corner : BoxEdges) {
            const glm::vec3 at((corner & 1) != 0 ? marks.box.max.x : marks.box.min.x,
                               (corner & 2) != 0 ? marks.box.max.y : marks.box.min.y,
                               (corner & 4) != 0 ? marks.box.max.z : marks.box.min.z);
            _lines.push_back({at, BoxColour});
        }
    }
    if (_lines.empty() && _triangles.empty()) {
        return;
    }
    const std::uint64_t size = byteSize(_triangles) + byteSize(_lines);
    // The buffer grows but never shrinks. A new one has a new id, so it must be attached to the
    // vertex array again.
    if (!_vertices || _vertices->_size < size) {
        _vertices.emplace(nullptr, size, GL_DYNAMIC_STORAGE_BIT);
        _vertices->setLabel("selection marks");
        glVertexArrayVertexBuffer(_vao, 0, _vertices->_id, 0, sizeof(PathVertex));
    }
    if (!_triangles.empty()) {
        _vertices->update(_triangles);
    }
    if (!_lines.empty()) {
        _vertices->update(_lines, byteSize(_triangles));
    }

    const DebugScope scope(_program->label());
    _program->setUniform("viewProjection", viewProjection);
    const MarksState state(MarksState::Blending::Alpha);
    glUseProgram(_program->_program);
    glBindVertexArray(_vao);
    const auto triangles = static_cast<GLsizei>(_triangles.size());
    if (triangles > 0) {
        glDrawArrays(GL_TRIANGLES, 0, triangles);
    }
    if (!_lines.empty()) {
        // Lines start at the vertex after the last triangle, matching the byte offset of their
        // upload: after 36 triangle vertices, a box's 24 are drawn from 36.
        glDrawArrays(GL_LINES, triangles, static_cast<GLsizei>(_lines.size()));
    }
    glBindVertexArray(0);
    glUseProgram(0);
}
