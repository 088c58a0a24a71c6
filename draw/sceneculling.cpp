/*
 * Turns the records and bone matrices of a frame into a world box per mesh node, then tests those
 * boxes against the view and copies the commands of the nodes that pass into an opaque and a
 * cutout list. One index k ties together a node's motion, command, cutout flag, record and box.
 * The motions are fixed at set-up; an updateBounds must come before write, which reads only the
 * stored boxes and sees nothing of the records itself.
 */
#include "draw/sceneculling.h"

#include "assets/shader/sceneconstants.h"

#include "log/check.h"

#include <algorithm>
#include <cmath>

namespace {

// The furthest the wave moves cloth off its plane, per unit of distance from the pole.
constexpr auto WaveReach = static_cast<float>(QM_FLAG_WAVE_REACH);

// glm stores columns, so m[c][i] is column c, row i, and a row has to be gathered across all four
// columns.
glm::vec4 row(const glm::mat4& m, int i)
{
    return {m[0][i], m[1][i], m[2][i], m[3][i]};
}

Box unite(const Box& a, const Box& b)
{
    return {glm::min(a.min, b.min), glm::max(a.max, b.max)};
}

// Any turn about the local vertical axis stays inside the upright cylinder round the box.
Box turnedAboutVertical(const Box& box)
{
    // The axis runs through x = z = 0, not through the box's centre, so the end further from zero
    // counts on each axis. With x from -1 to 3 and z from -4 to 2 that gives 3 and 4, and a radius
    // of 5.
    const float x = std::max(std::abs(box.min.x), std::abs(box.max.x));
    const float z = std::max(std::abs(box.min.z), std::abs(box.max.z));
    const float radius = std::sqrt(x * x + z * z);
    return {{-radius, box.min.y, -radius}, {radius, box.max.y, radius}};
}

// The swing is taken at the box's largest x, where it is widest, and used for the whole box. A box
// wholly at negative x gets no swing.
Box waved(const Box& box)
{
    const float swing = WaveReach * std::max(box.max.x, 0.0f);
    return {{box.min.x, box.min.y, box.min.z - swing}, {box.max.x, box.max.y, box.max.z + swing}};
}

} // namespace

Box transformed(const Box& box, const glm::mat4& m)
{
    // Sorting the products below would turn an empty box into a real one: min 1 and max -1 under
    // the identity would come out as -1 to 1.
    if (box.empty()) {
        return box;
    }
    // Starts at the translation and adds the smaller and larger product of every matrix entry,
    // which gives the bounds of all eight corners without visiting them. A scale of -2 and a shift
    // of 10 take x from 1..3 to 4..8, as the products -2 and -6 swap ends.
    Box result{glm::vec3(m[3]), glm::vec3(m[3])};
    for (int column = 0; column < 3; ++column) {
        for (int i = 0; i < 3; ++i) {
            const float a = m[column][i] * box.min[column];
            const float b = m[column][i] * box.max[column];
            result.min[i] += std::min(a, b);
            result.max[i] += std::max(a, b);
        }
    }
    return result;
}

ViewVolume::ViewVolume(const glm::mat4& viewProjection)
{
    const glm::vec4 x = row(viewProjection, 0);
    const glm::vec4 y = row(viewProjection, 1);
    const glm::vec4 z = row(viewProjection, 2);
    const glm::vec4 w = row(viewProjection, 3);
    // A point is inside when -w <= x <= w, and the same for y and z, which gives two planes per
    // axis. They are not normalised: only the sign of a plane's value may be used, not its size as
    // a distance.
    _planes = {w + x, w - x, w + y, w - y, w + z, w - z};
    _depthRow = z;
}

bool ViewVolume::sees(const Box& world) const
{
    if (world.empty()) {
        return false;
    }
    for (const glm::vec4& plane : _planes) {
        // The corner furthest along the plane's normal decides.
        const glm::vec3 corner(plane.x >= 0.0f ? world.max.x : world.min.x, plane.y >= 0.0f ? world.max.y : world.min.y,
                               plane.z >= 0.0f ? world.max.z : world.min.z);
        if (plane.x * corner.x + plane.y * corner.y + plane.z * corner.z + plane.w < 0.0f) {
            return false;
        }
    }
    return true;
}

float ViewVolume::depth(const Box& world) const
{
    // Uses clip-space z without dividing by w, so a centre where w is zero still gets a finite
    // depth to sort by.
    const glm::vec3 centre = (world.min + world.max) * 0.5f;
    return glm::dot(_depthRow, glm::vec4(centre, 1.0f));
}

ObjectMotion ObjectMotion::of(const GeometryData& geometry, std::span<const BoneWeights> weights)
{
    ObjectMotion motion;
    motion.local = {geometry.boundsMin, geometry.boundsMax};
    if (weights.empty()) {
        return motion;
    }
    motion.ownMatrix = false;
    for (const BoneWeights& vertex : weights) {
        float total = 0.0f;
        for (std::size_t k = 0; k < BoneWeights::MaximumBones; ++k) {
            total += vertex.weights[k];
            // One bit per bone, so MaximumBones may not exceed the mask's 32 bits.
            if (vertex.weights[k] != 0.0f) {
                motion.bones |= 1u << k;
            }
        }
        if (!(total > 0.0f)) {
            motion.ownMatrix = true;
        }
    }
    return motion;
}

Box worldBounds(const ObjectMotion& motion, const ObjectRecord& record, std::span<const glm::mat4> bones)
{
    Box local = motion.local;
    // The turn has to come before the wave, the order in which the vertices are bent: turning can
    // carry cloth to a larger x, where the wave reaches further.
    if (record.twist != 0.0f) {
        local = turnedAboutVertical(local);
    }
    if (record.flagPhase >= 0.0f) {
        local = waved(local);
    }
    // Starts empty and stays so when no matrix applies, so the node is then culled. The loop below
    // tests for this, because uniting the start value with a box from 5 to 6 would give 1 to 6.
    Box world{glm::vec3(1.0f), glm::vec3(-1.0f)};
    if (motion.ownMatrix) {
        world = transformed(local, record.modelMatrix);
    }
    for (std::size_t k = 0; k < bones.size() && k < BoneWeights::MaximumBones; ++k) {
        if ((motion.bones >> k & 1u) != 0) {
            const Box moved = transformed(local, bones[k]);
            world = world.empty() ? moved : unite(world, moved);
        }
    }
    return world;
}

SceneCulling::SceneCulling(std::vector<ObjectMotion> motions, std::vector<DrawElementsIndirectCommand> commands,
                           std::vector<std::uint8_t> cutout)
    : _motions(std::move(motions)), _commands(std::move(commands)), _cutout(std::move(cutout))
{
    QM_CHECK(_motions.size() == _commands.size() && _cutout.size() == _commands.size(),
             "SceneCulling: every node needs its motion, its command and its kind");
    _opaqueCapacity = static_cast<std::uint32_t>(std::count(_cutout.begin(), _cutout.end(), 0));
    // Until the first updateBounds these are points at the origin, not empty boxes.
    _bounds.resize(_commands.size());
    _seen.reserve(_commands.size());
    for (std::uint32_t k = 0; k < _motions.size(); ++k) {
        if (_motions[k].bones != 0) {
            _boneMoved.push_back(k);
        }
    }
}

void SceneCulling::updateBounds(std::span<const ObjectRecord> records, std::span<const glm::mat4> bones)
{
    QM_CHECK(records.size() == _motions.size(), "SceneCulling: one record per node");
    for (std::size_t k = 0; k < records.size(); ++k) {
        _bounds[k] = worldBounds(_motions[k], records[k], bones);
    }
}

void SceneCulling::updateBounds(std::span<const ObjectRecord> records, std::span<const glm::mat4> bones,
                                std::span<const std::uint32_t> nodes)
{
    QM_CHECK(records.size() == _motions.size(), "SceneCulling: one record per node");
    // A node may be listed twice or also be moved by bones: its box is computed afresh from the
    // record, not grown, so repeating it changes nothing.
    for (const std::uint32_t k : nodes) {
        QM_CHECK(k < records.size(), "SceneCulling: a listed node is one of the scene's");
        _bounds[k] = worldBounds(_motions[k], records[k], bones);
    }
    // Bones may move a node whose own record stayed as it was.
    for (const std::uint32_t k : _boneMoved) {
        _bounds[k] = worldBounds(_motions[k], records[k], bones);
    }
}

DrawCounts SceneCulling::write(const glm::mat4& viewProjection, bool cull,
                               std::span<DrawElementsIndirectCommand> opaque,
                               std::span<DrawElementsIndirectCommand> cutout)
{
    QM_CHECK(opaque.size() >= opaqueCapacity() && cutout.size() >= cutoutCapacity(),
             "SceneCulling: room for every command");
    const ViewVolume volume(viewProjection);
    _seen.clear();
    for (std::uint32_t k = 0; k < _bounds.size(); ++k) {
        if (!cull || volume.sees(_bounds[k])) {
            // A node without vertices has no depth of its own; it draws nothing anyway.
            _seen.push_back({_bounds[k].empty() ? 0.0f : volume.depth(_bounds[k]), k});
        }
    }
    // Nearest first, so the depth test rejects hidden fragments before they are shaded.
    std::sort(_seen.begin(), _seen.end(), [](const Seen& a, const Seen& b) {
        // Equal depths fall back to the node index, as std::sort does not keep the order of equals
        // by itself.
        return a.depth < b.depth || (a.depth == b.depth && a.node < b.node);
    });
    DrawCounts counts;
    for (const Seen& seen : _seen) {
        // Splitting the sorted list keeps both parts nearest first: nodes 4, 1, 3 with only 1
        // cutout give opaque 4, 3 and cutout 1.
        if (_cutout[seen.node] != 0) {
            cutout[counts.cutout++] = _commands[seen.node];
        } else {
            opaque[counts.opaque++] = _commands[seen.node];
        }
    }
    return counts;
}
