#version 460 core
#extension GL_ARB_bindless_texture : require

#include "sceneconstants.h"

// Two programs are made from this file. Opaque materials are drawn without ALPHA_TEST: with
// no discard in the program, the driver tests depth before shading, so hidden fragments cost
// nothing. Alpha-tested materials (leaves) are drawn with ALPHA_TEST defined, which makes the
// driver test depth only after shading.

struct DirectionalLight {
    vec3 color;
    vec3 direction;
};

uniform DirectionalLight dirL;
uniform vec3 camera_world;
uniform vec3 feetPosition;

// The object's material comes from the vertex stage, worked out there once a vertex rather
// than once a pixel (see phongPhong.vert).
in VertexOut {
    vec3 worldPosition;
    vec3 worldNormal;
    vec2 uv;
    flat vec4 color;    // linear; negative: the material is textured
    flat uvec2 textureHandle;
    flat float specular;
    flat uint shadow;
} fs;

out vec4 fragColor;

const float Ambient = 0.28;
const float Diffuse = 0.9;
const float Shininess = 24.0;
const float CharacterHeight = 2.6;

vec3 toDisplay(vec3 c) { return pow(max(c, 0.0), vec3(1.0 / 2.2)); }

// Textures are stored as sRGB, so the sampler already returns linear colour.
vec4 baseColor()
{
    if (fs.color.r < 0.0) {
        return texture(sampler2D(fs.textureHandle), fs.uv);
    }
    return fs.color;
}

// A soft blot where the light's ray from this point passes the character, who is
// taken as an upright column standing on his feet.
float characterShadow(vec3 p)
{
    vec3 toLight = -normalize(dirL.direction);
    float middle = feetPosition.y + CharacterHeight * 0.5;
    if (toLight.y <= 0.0 || p.y > middle) {
        return 0.0;
    }
    float s = (middle - p.y) / toLight.y;
    vec3 q = p + toLight * s;
    float d = length(q.xz - feetPosition.xz);
    return (1.0 - smoothstep(0.25, 1.1, d)) * 0.55;
}

void main()
{
    vec4 base = baseColor();
#ifdef ALPHA_TEST
    if (base.a < QM_ALPHA_CUT) {
        discard;
    }
#endif

    vec3 n = normalize(fs.worldNormal);
    if (!gl_FrontFacing) {
        n = -n;
    }
    vec3 l = -normalize(dirL.direction);
    float diffuse = max(dot(n, l), 0.0);
    // Most of the village has no highlight. The material is the same over a primitive, so
    // the rasteriser's blocks of pixels skip this branch whole rather than work it out and
    // multiply it by zero.
    float specular = 0.0;
    if (fs.specular > 0.0) {
        vec3 v = normalize(camera_world - fs.worldPosition);
        vec3 r = reflect(-l, n);
        specular = diffuse > 0.0 ? pow(max(dot(r, v), 0.0), Shininess) * fs.specular : 0.0;
    }

    float lit = 1.0;
    if (fs.shadow != 0u) {
        lit -= characterShadow(fs.worldPosition);
    }

    vec3 sky = vec3(0.32, 0.36, 0.52);
    vec3 color = base.rgb * (Ambient * sky + Diffuse * diffuse * lit * dirL.color)
               + specular * lit * dirL.color;
    fragColor = vec4(toDisplay(color), 1.0);
}
