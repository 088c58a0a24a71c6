/*
 * Keeps a shader with its lighting values and writes them to it as uniforms.
 */
#include "scene/material.h"

#include "engine/shader.h"
#include "log/check.h"
#include "log/log.h"

Material::Material(std::shared_ptr<Shader> shader, const glm::vec3& materialCoefficients, float specularAlpha)
    : _shader(std::move(shader)), _materialCoefficients(materialCoefficients), _specularAlpha(specularAlpha)
{
}

void Material::setUniforms()
{
    // The constructor accepts a null shader, so the check stands here, before the pointer is first
    // followed.
    QM_CHECK(_shader != nullptr, "Material: uniforms need a shader");
    _shader->setUniform("materialCoefficients", _materialCoefficients);
    _shader->setUniform("specularAlpha", _specularAlpha);
}

void Material::setFragmentData(std::vector<FragmentData>& records) const
{
    Log::error() << "Cannot set fragment data of base material.";
    records.push_back(FragmentData{});
}
