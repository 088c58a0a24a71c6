#pragma once

#include "scene/orthocamera.h"

// An OrthoCamera that a keyframe track can drive: position, view direction and
// view size come from the key, the angles follow from the direction.
class OrthoCameraAnimated : public OrthoCamera {
public:
    using OrthoCamera::OrthoCamera;

    // The key's rotation turns +z into the view direction and its scale is the view size.
    void applyKeyframe(const Keyframe& key, bool refresh) override;
};
