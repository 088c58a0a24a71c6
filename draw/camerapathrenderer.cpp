#include "draw/camerapathrenderer.h"

#include "engine/gldebug.h"

#include <algorithm>

namespace {

bool sameBounds(const ViewBounds& a, const ViewBounds& b)
{
    return a.left == b.left && a.right == b.right && a.bottom == b.bottom && a.top == b.top;
}

} // namespace

CameraPathRenderer::CameraPathRenderer() : _program(getShader("camerapath"))
{
    glCreateVertexArrays(1, &_vao);
    labelObject(GL_VERTEX_ARRAY, _vao, "camera path");
    glEnableVertexArrayAttrib(_vao, 0);
    glVertexArrayAttribFormat(_vao, 0, 3, GL_FLOAT, GL_FALSE, offsetof(PathVertex, position));
    glVertexArrayAttribBinding(_vao, 0, 0);
    glEnableVertexArrayAttrib(_vao, 1);
    glVertexArrayAttribFormat(_vao, 1, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(PathVertex, colour));
    glVertexArrayAttribBinding(_vao, 1, 0);
}

CameraPathRenderer::~CameraPathRenderer()
{
    glDeleteVertexArrays(1, &_vao);
}

void CameraPathRenderer::show(const AnimationTrack& track, std::uint64_t revision, const ViewBounds& bounds,
                              const std::vector<std::size_t>& selected)
{
    if (_shownRevision == revision && _shownSelected == selected && sameBounds(_shownBounds, bounds)) {
        return;
    }
    _shownRevision = revision;
    _shownSelected = selected;
    _shownBounds = bounds;
    const std::vector<PathVertex> lines = cameraPathLines(track, bounds, selected);
    _count = lines.size();
    if (lines.empty()) {
        return;
    }
    if (!_vertices || _vertices->_size < byteSize(lines)) {
        // Room to grow, so that keys added one by one do not make a buffer each.
        _vertices.emplace(nullptr, 2 * byteSize(lines), GL_DYNAMIC_STORAGE_BIT);
        _vertices->setLabel("camera path lines");
        glVertexArrayVertexBuffer(_vao, 0, _vertices->_id, 0, sizeof(PathVertex));
    }
    _vertices->update(lines);
}

void CameraPathRenderer::draw(const glm::mat4& viewProjection)
{
    if (_count == 0 || !built()) {
        return;
    }
    const DebugScope scope(_program->label());
    _program->setUniform("viewProjection", viewProjection);
    // A guide for the author, seen through whatever stands in front of it; and a key where
    // the viewer stands (the free camera takes over at a key's pose) or behind it is still
    // seen, not cut off by the near and far planes.
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean depthClamp = glIsEnabled(GL_DEPTH_CLAMP);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_DEPTH_CLAMP);
    glUseProgram(_program->_program);
    glBindVertexArray(_vao);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(_count));
    glBindVertexArray(0);
    glUseProgram(0);
    if (depthTest == GL_TRUE) {
        glEnable(GL_DEPTH_TEST);
    }
    if (depthClamp == GL_FALSE) {
        glDisable(GL_DEPTH_CLAMP);
    }
}
