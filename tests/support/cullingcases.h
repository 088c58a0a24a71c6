#pragma once

#include "draw/sceneculling.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstdint>
#include <string>
#include <vector>

// One table of scenes and views, each with the nodes the culling must draw, nearest first: the
// CPU's culling (unit tests) and the GPU's (GL tests) are both held to it, so that the two can
// never drift apart without a case saying where.
struct CullingCase {
    std::string name;
    std::vector<ObjectMotion> motions;
    std::vector<std::uint8_t> cutout;
    std::vector<ObjectRecord> records;
    std::vector<glm::mat4> bones;
    bool cull = true;
    std::vector<std::uint32_t> opaque;
    std::vector<std::uint32_t> cutoutDrawn;
};

namespace cullingcases {

// Looks down -z from z = 10 and sees x and y from -1 to 1 and z from -90 to 9.9.
inline glm::mat4 view()
{
    return glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f)
           * glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
}

inline glm::mat4 moved(glm::vec3 by)
{
    return glm::translate(glm::mat4(1.0f), by);
}

// Node k's command of the whole scene: distinct in every field, so a mixed-up one shows.
inline DrawElementsIndirectCommand command(std::uint32_t node)
{
    return {3 * (node + 1), 1, 100 * node, static_cast<std::int32_t>(10 * node), node};
}

inline std::vector<DrawElementsIndirectCommand> commands(std::size_t nodes)
{
    std::vector<DrawElementsIndirectCommand> result;
    for (std::uint32_t k = 0; k < nodes; ++k) {
        result.push_back(command(k));
    }
    return result;
}

inline ObjectRecord at(glm::vec3 place)
{
    ObjectRecord record;
    record.modelMatrix = moved(place);
    return record;
}

inline const Box SmallBox{{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}};

inline std::vector<CullingCase> all()
{
    const ObjectMotion still{SmallBox, 0, true};
    // Nodes 0 to 4 at z -5, 5, out of view, 0 and 3; nodes 3 and 4 are alpha-tested.
    const std::vector<ObjectRecord> five = {at({0, 0, -5}), at({0, 0, 5}), at({5, 0, 0}), at({0, 0, 0}), at({0, 0, 3})};
    const std::vector<glm::mat4> bones = {moved({5, 0, 0}), moved({0, 0.5f, 0}), moved({-5, 0, 0})};
    const ObjectMotion beam{{{1.2f, 0, -0.1f}, {1.6f, 1, 0.1f}}, 0, true};
    ObjectRecord twisted;
    twisted.twist = -0.01f;
    // Cloth 3.2 wide just behind the near plane, which only its wave brings into view.
    const ObjectMotion cloth{{{0, 0, 10}, {3.2f, 0.5f, 10}}, 0, true};
    ObjectRecord stillCloth = at({-1.5f, 0, 0});
    ObjectRecord waving = stillCloth;
    waving.flagPhase = 0.0f;

    return {
        {"nearest first, opaque apart from alpha-tested",
         std::vector(5, still),
         {0, 0, 0, 1, 1},
         five,
         {},
         true,
         {1, 0},
         {4, 3}},
        {"without culling the node out of view is drawn too",
         std::vector(5, still),
         {0, 0, 0, 1, 1},
         five,
         {},
         false,
         {1, 2, 0},
         {4, 3}},
        {"equal depths in node order",
         std::vector(3, still),
         {0, 0, 0},
         {at({0.5f, 0, 1}), at({-0.5f, 0, 1}), at({0, 0.5f, 1})},
         {},
         true,
         {0, 1, 2},
         {}},
        {"nothing in view", std::vector(2, still), {0, 1}, {at({0, 50, 0}), at({0, -50, 0})}, {}, true, {}, {}},
        {"a bone took it out of view", {{SmallBox, 0b001, false}}, {0}, {ObjectRecord{}}, bones, true, {}, {}},
        {"one of its bones is in view", {{SmallBox, 0b011, false}}, {0}, {ObjectRecord{}}, bones, true, {0}, {}},
        {"vertices no bone weighs on keep the object in view",
         {{SmallBox, 0b001, true}},
         {0},
         {ObjectRecord{}},
         bones,
         true,
         {0},
         {}},
        {"its own matrix and its bone are both out of view",
         {{SmallBox, 0b001, true}},
         {0},
         {at({5, 0, 0})},
         bones,
         true,
         {},
         {}},
        {"a beam beside the view, still", {beam}, {0}, {ObjectRecord{}}, {}, true, {}, {}},
        {"a beam beside the view, turning into it", {beam}, {0}, {twisted}, {}, true, {0}, {}},
        {"a flag behind the near plane, still", {cloth}, {1}, {stillCloth}, {}, true, {}, {}},
        {"a flag behind the near plane, waving into view", {cloth}, {1}, {waving}, {}, true, {}, {0}},
    };
}

} // namespace cullingcases
