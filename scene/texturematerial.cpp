/*
 * Describes a textured surface to the shaders through one record per call of setFragmentData; the
 * constructor turns down a null texture, which lets that method read the handle without a check.
 */
#include "scene/texturematerial.h"

#include "engine/texture2dbl.h"
#include "log/check.h"

namespace {

// Tells the shader to sample the texture instead of using a colour.
constexpr glm::vec4 textured{-1.0f};

} // namespace

TextureMaterial::TextureMaterial(std::shared_ptr<Shader> shader, const glm::vec3& materialCoefficients,
                                 float specularAlpha, std::shared_ptr<Texture2DBL> texture)
    : Material(std::move(shader), materialCoefficients, specularAlpha), _texture(std::move(texture))
{
    QM_CHECK(_texture != nullptr, "TextureMaterial: texture cannot be null");
}

void TextureMaterial::setUniforms() {}

void TextureMaterial::setFragmentData(std::vector<FragmentData>& records) const
{
    // Of the coefficients only z enters the record.
    records.push_back(FragmentData{textured, _materialCoefficients.z, _shadow ? 1u : 0u, _texture->_handle});
}
