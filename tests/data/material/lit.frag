#version 460 core

// The uniforms a material sets; each one reaches the output so none is optimised away.
uniform vec3 materialCoefficients;
uniform float specularAlpha;
uniform vec4 diffuseColor;

out vec4 colour;

void main()
{
    colour = diffuseColor * (materialCoefficients.x + materialCoefficients.y + materialCoefficients.z + specularAlpha);
}
