/*
 * Adds a diffuse colour to the base material, whose shader, coefficients and shadow flag both
 * overrides draw on when passing it on.
 */
#pragma once

#include "scene/material.h"

#include <glm/vec4.hpp>

// A material with one flat diffuse colour.
class ColorMaterial : public Material {
public:
    ColorMaterial(std::shared_ptr<Shader> shader, const glm::vec3& materialCoefficients, float specularAlpha,
                  const glm::vec4& diffuseColor);

    void setUniforms() override;
    void setFragmentData(std::vector<FragmentData>& records) const override;

    glm::vec4 _diffuseColor;
};
