/*
 * Hands one flat colour to the shader, either as a uniform or as an appended record.
 */
#include "scene/colormaterial.h"

#include "engine/shader.h"

ColorMaterial::ColorMaterial(std::shared_ptr<Shader> shader, const glm::vec3& materialCoefficients, float specularAlpha,
                             const glm::vec4& diffuseColor)
    : Material(std::move(shader), materialCoefficients, specularAlpha), _diffuseColor(diffuseColor)
{
}

void ColorMaterial::setUniforms()
{
    Material::setUniforms();
    _shader->setUniform("diffuseColor", _diffuseColor);
}

void ColorMaterial::setFragmentData(std::vector<FragmentData>& records) const
{
    // The handle stays 0 because the colour counts, unless all four of its components are −1.
    records.push_back(FragmentData{_diffuseColor, _materialCoefficients.z, _shadow ? 1u : 0u, 0});
}
