#pragma once

#include "engine/geometrydata.h"

#include <span>

// Scales every record so its seven weights sum to 1. Records that already do stay
// bit-identical. A record whose weights sum to 0 (a vertex no bone moves) is
// stored as zeros, which the scene program reads as "use the object's own matrix".
void normaliseWeights(std::span<BoneWeights> records);
