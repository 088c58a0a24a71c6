#pragma once

#include "assets/shader/scenerecords.h"
#include "engine/drawcommands.h"

#include <cstddef>
#include <type_traits>

// ObjectRecord, DrawCommand and CullNode are declared in the file the scene's programs read too; what the
// C++ adds is the check that both see the same bytes.
static_assert(sizeof(ObjectRecord) == 144);
static_assert(offsetof(ObjectRecord, modelMatrix) == 0);
static_assert(offsetof(ObjectRecord, normalMatrix) == 64);
static_assert(offsetof(ObjectRecord, twist) == 128);
static_assert(offsetof(ObjectRecord, flagPhase) == 132);
static_assert(offsetof(ObjectRecord, reserved0) == 136);
static_assert(offsetof(ObjectRecord, reserved1) == 140);
static_assert(std::is_trivially_copyable_v<ObjectRecord>);

static_assert(sizeof(CullNode) == 48);
static_assert(offsetof(CullNode, bones) == 12 && offsetof(CullNode, boundsMax) == 16
              && offsetof(CullNode, flags) == 28);
static_assert(offsetof(CullNode, count) == 32 && offsetof(CullNode, baseVertex) == 40);
static_assert(std::is_trivially_copyable_v<CullNode>);

static_assert(sizeof(DrawCommand) == sizeof(DrawElementsIndirectCommand));
static_assert(offsetof(DrawCommand, firstIndex) == offsetof(DrawElementsIndirectCommand, firstIndex));
static_assert(offsetof(DrawCommand, baseVertex) == offsetof(DrawElementsIndirectCommand, baseVertex));
static_assert(offsetof(DrawCommand, baseInstance) == offsetof(DrawElementsIndirectCommand, baseInstance));
