/*
 * Builds the inputs of the draw tests from sizes and counts alone, leaving the other fields at
 * their defaults.
 */
#pragma once

#include "engine/drawcall.h"
#include "engine/geometrydata.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Meshes and draw descriptions made up for the draw tests.
inline GeometryData mesh(std::size_t positions, std::size_t indices = 0)
{
    GeometryData result;
    result.positions.resize(positions);
    result.indices.resize(indices);
    return result;
}

// An empty range stands for no reordering. baseVertex is left unset, so indexed indirect draws
// need it added before buildCommands.
inline DrawCallInfo describe(GeometryType geometry, DrawCallType drawCall, std::vector<std::uint32_t> count,
                             std::vector<std::uint32_t> range = {})
{
    DrawCallInfo result;
    result.geometryType = geometry;
    result.drawCallType = drawCall;
    result.count = std::move(count);
    result.range = std::move(range);
    return result;
}
