#pragma once

#include <string>

// The shipped show's towers twist and its flags wave at fixed show times, by their names: a
// motion no keyframe describes.

// Sets the twist (radians about the local vertical) and flag phase of a mesh node at time t
// from its name; a node the show does not move this way keeps the values it had.
void animateSpecialObject(const std::string& name, float t, float& twist, float& flagPhase);
// Whether animateSpecialObject moves a node of that name at some time.
bool isSpecialObject(const std::string& name);
