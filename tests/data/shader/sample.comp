#version 460 core
#extension GL_ARB_bindless_texture : require

layout(local_size_x = 1) in;

layout(std430, binding = 0) buffer Sample {
    vec4 result;
    uvec2 handle;
    vec2 uv;
    float lod;
};

void main()
{
    result = textureLod(sampler2D(handle), uv, lod);
}
