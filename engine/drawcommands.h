#pragma once

#include "engine/drawcall.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The standard GL indirect command layouts, written back to back.
struct DrawArraysIndirectCommand {
    std::uint32_t count;
    std::uint32_t instanceCount;
    std::uint32_t first;
    std::uint32_t baseInstance;
};

struct DrawElementsIndirectCommand {
    std::uint32_t count;
    std::uint32_t instanceCount;
    std::uint32_t firstIndex;
    std::int32_t baseVertex;
    std::uint32_t baseInstance;
};

static_assert(sizeof(DrawArraysIndirectCommand) == 16 && offsetof(DrawArraysIndirectCommand, first) == 8);
static_assert(sizeof(DrawElementsIndirectCommand) == 20 && offsetof(DrawElementsIndirectCommand, baseVertex) == 12
              && offsetof(DrawElementsIndirectCommand, baseInstance) == 16);

// The contents of a geometry's indirect buffer and draw count buffer; a buffer the draw
// does not read is absent. An indirect kind without draws has an empty indirect buffer,
// which the Buffer it goes into refuses.
struct DrawCommands {
    std::optional<std::vector<std::byte>> indirect;
    std::optional<std::vector<std::byte>> parameter;
};

// The records a geometry described by `dci` draws from; refuses what DrawCall refuses.
DrawCommands buildCommands(const DrawCallInfo& dci);
