#include "draw/camerapathrenderer.h"

#include "draw/marksstate.h"

#include "engine/gldebug.h"

#include <glm/common.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <array>

namespace {

// Lines a run holds: few enough that a view of part of a long track draws little more than
// that part, many enough that testing the runs is nothing beside drawing them.
constexpr std::size_t LinesPerRun = 256;
// Runs a group holds, tested as one first: a million keys make tens of thousands of runs,
// and testing each in every frame would cost more than drawing the few in view.
constexpr std::size_t RunsPerGroup = 64;

bool sameBounds(const ViewBounds& a, const ViewBounds& b)
{
    return a.left == b.left && a.right == b.right && a.bottom == b.bottom && a.top == b.top;
}

// Whether any of the box may show: it lies wholly beyond none of the view's sides. Depth is
// not asked, as the lines are drawn clamped to it.
bool reachesIntoView(const glm::mat4& viewProjection, const glm::vec3& low, const glm::vec3& high)
{
    std::array<glm::vec4, 8> corners;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const glm::vec3 corner((i & 1) != 0 ? high.x : low.x, (i & 2) != 0 ? high.y : low.y,
                               (i & 4) != 0 ? high.z : low.z);
        corners[i] = viewProjection * glm::vec4(corner, 1.0f);
        // Behind a perspective eye the sides no longer bound the view: taken as seen.
        if (corners[i].w <= 0.0f) {
            return true;
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        const bool allBelow
            = std::all_of(corners.begin(), corners.end(), [axis](const glm::vec4& c) { return c[axis] < -c.w; });
        const bool allAbove
            = std::all_of(corners.begin(), corners.end(), [axis](const glm::vec4& c) { return c[axis] > c.w; });
        if (allBelow || allAbove) {
            return false;
        }
    }
    return true;
}

void setUpArray(GLuint vao, const char* label)
{
    labelObject(GL_VERTEX_ARRAY, vao, label);
    glEnableVertexArrayAttrib(vao, 0);
    glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, offsetof(PathVertex, position));
    glVertexArrayAttribBinding(vao, 0, 0);
    glEnableVertexArrayAttrib(vao, 1);
    glVertexArrayAttribFormat(vao, 1, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(PathVertex, colour));
    glVertexArrayAttribBinding(vao, 1, 0);
}

} // namespace

CameraPathRenderer::CameraPathRenderer() : _program(getShader("camerapath"))
{
    glCreateVertexArrays(1, &_vao);
    setUpArray(_vao, "camera path");
    glCreateVertexArrays(1, &_selectedVao);
    setUpArray(_selectedVao, "camera path selection");
}

CameraPathRenderer::~CameraPathRenderer()
{
    glDeleteVertexArrays(1, &_selectedVao);
    glDeleteVertexArrays(1, &_vao);
}

void CameraPathRenderer::upload(const std::vector<PathVertex>& lines, std::optional<Buffer>& buffer, GLuint vao,
                                const char* label)
{
    if (lines.empty()) {
        return;
    }
    if (!buffer || buffer->_size < byteSize(lines)) {
        // Room to grow, so that keys added one by one do not make a buffer each; an eighth
        // more, so that a long track does not hold twice its size.
        buffer.emplace(nullptr, byteSize(lines) + byteSize(lines) / 8 + 64 * sizeof(PathVertex),
                       GL_DYNAMIC_STORAGE_BIT);
        buffer->setLabel(label);
        glVertexArrayVertexBuffer(vao, 0, buffer->_id, 0, sizeof(PathVertex));
    }
    buffer->update(lines);
}

void CameraPathRenderer::show(const AnimationTrack& track, std::uint64_t revision, const ViewBounds& bounds,
                              const std::vector<std::size_t>& selected)
{
    const bool sameTrack = _shownRevision == revision && sameBounds(_shownBounds, bounds);
    if (sameTrack && _shownSelected == selected) {
        return;
    }
    if (!sameTrack) {
        _shownRevision = revision;
        _shownBounds = bounds;
        const std::vector<PathVertex> lines = cameraPathLines(track, bounds, {});
        _count = lines.size();
        _runs.clear();
        for (std::size_t first = 0; first < lines.size(); first += 2 * LinesPerRun) {
            const std::size_t end = std::min(lines.size(), first + 2 * LinesPerRun);
            Run run{static_cast<GLint>(first), static_cast<GLsizei>(end - first), lines[first].position,
                    lines[first].position};
            for (std::size_t i = first; i < end; ++i) {
                run.low = glm::min(run.low, lines[i].position);
                run.high = glm::max(run.high, lines[i].position);
            }
            _runs.push_back(run);
        }
        _groups.clear();
        for (std::size_t first = 0; first < _runs.size(); first += RunsPerGroup) {
            Group group{first, std::min(_runs.size(), first + RunsPerGroup), _runs[first].low, _runs[first].high};
            for (std::size_t i = first; i < group.end; ++i) {
                group.low = glm::min(group.low, _runs[i].low);
                group.high = glm::max(group.high, _runs[i].high);
            }
            _groups.push_back(group);
        }
        upload(lines, _vertices, _vao, "camera path lines");
    }
    _shownSelected = selected;
    const std::vector<PathVertex> chosen = selectedKeyLines(track, bounds, selected);
    _selectedCount = chosen.size();
    upload(chosen, _selectedVertices, _selectedVao, "camera path selected lines");
}

void CameraPathRenderer::draw(const glm::mat4& viewProjection)
{
    _drawn = 0;
    if ((_count == 0 && _selectedCount == 0) || !built()) {
        return;
    }
    // Neighbouring runs in view go as one.
    _firsts.clear();
    _counts.clear();
    for (const Group& group : _groups) {
        if (!reachesIntoView(viewProjection, group.low, group.high)) {
            continue;
        }
        for (std::size_t i = group.first; i < group.end; ++i) {
            const Run& run = _runs[i];
            if (!reachesIntoView(viewProjection, run.low, run.high)) {
                continue;
            }
            if (!_firsts.empty() && _firsts.back() + _counts.back() == run.first) {
                _counts.back() += run.count;
            } else {
                _firsts.push_back(run.first);
                _counts.push_back(run.count);
            }
            _drawn += static_cast<std::size_t>(run.count);
        }
    }
    const DebugScope scope(_program->label());
    _program->setUniform("viewProjection", viewProjection);
    // A key where the viewer stands (the free camera takes over at a key's pose) or behind it
    // is still seen.
    const MarksState state(MarksState::Blending::AsItIs);
    glUseProgram(_program->_program);
    if (!_firsts.empty()) {
        glBindVertexArray(_vao);
        glMultiDrawArrays(GL_LINES, _firsts.data(), _counts.data(), static_cast<GLsizei>(_firsts.size()));
    }
    if (_selectedCount > 0) {
        glBindVertexArray(_selectedVao);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(_selectedCount));
        _drawn += _selectedCount;
    }
    glBindVertexArray(0);
    glUseProgram(0);
}
