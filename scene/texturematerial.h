#pragma once

#include "scene/material.h"

class Texture2DBL;

// A material whose diffuse colour comes from a bindless texture. The material keeps
// the texture, and so its resident handle, alive.
class TextureMaterial : public Material {
public:
    TextureMaterial(std::shared_ptr<Shader> shader, const glm::vec3& materialCoefficients, float specularAlpha,
                    std::shared_ptr<Texture2DBL> texture);

    // The textured path has no per-program uniforms: shaders reach the texture
    // through the FragmentData record alone.
    void setUniforms() override;
    void setFragmentData(std::vector<FragmentData>& records) const override;

    std::shared_ptr<Texture2DBL> _texture;
};
