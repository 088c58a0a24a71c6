#pragma once

#include "scene/fragmentdata.h"

#include <glm/vec3.hpp>

#include <memory>
#include <vector>

class Shader;

// How a mesh is shaded: lighting coefficients and whether it takes shadows.
// The scene hands the material to the shaders as one FragmentData record per mesh.
class Material {
public:
    Material(std::shared_ptr<Shader> shader, const glm::vec3& materialCoefficients, float specularAlpha);
    virtual ~Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Sets the material's uniforms on its own program.
    virtual void setUniforms();
    // Appends this material's record. Only the subclasses have one: the base
    // reports the mistake and appends an all-zero record so draws and records stay paired.
    virtual void setFragmentData(std::vector<FragmentData>& records) const;

    std::shared_ptr<Shader> _shader;
    glm::vec3 _materialCoefficients;
    float _specularAlpha;
    bool _shadow = true;
    // Drawn without the alpha test, whatever alpha its colour or texture holds: the material
    // says its alpha means nothing (a glTF material whose alpha mode is OPAQUE).
    bool _opaque = false;
};
