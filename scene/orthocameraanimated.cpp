#include "scene/orthocameraanimated.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

void OrthoCameraAnimated::applyKeyframe(const Keyframe& key, bool refresh)
{
    _position = key.position;
    _direction = glm::normalize(key.rotation * glm::vec3(0.0f, 0.0f, 1.0f));
    // Rounding can push a vertical direction's y just past 1.
    _pitch = std::asin(std::clamp(_direction.y, -1.0f, 1.0f));
    // The inverse of the direction update() builds from yaw and pitch, for every heading,
    // so a free camera taking over from the track keeps looking the same way. A vertical
    // direction has no heading; its x and z are rounding noise, so it gets yaw 0.
    const bool vertical = std::hypot(_direction.x, _direction.z) < 1e-6f;
    _yaw = vertical ? 0.0f : std::atan2(-_direction.x, _direction.z);
    setViewSize(key.scale);
    if (refresh) {
        updateView();
    }
}
