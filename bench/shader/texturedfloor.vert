#version 460 core
#extension GL_ARB_bindless_texture : require

#include "../../assets/shader/materialrecord.h"
#include "../../assets/shader/scenerecords.h"

// The textured floor: one bindless texture sample a pixel and nothing else. Each object
// samples its own texture, or `fallbackHandle` when its material has a colour instead, so that
// every pixel pays for one sample as the show's textured pixels do, without their lighting.

layout(location = 0) in vec3 position;
layout(location = 2) in vec2 uv;

layout(std430, binding = 0) readonly buffer Objects { ObjectRecord objects[]; };
layout(std430, binding = 4) readonly buffer Materials { FragmentData materials[]; };
layout(std430, binding = 5) readonly buffer DrawCommands { DrawCommand commands[]; };

uniform mat4 viewProjMatrix;
uniform uvec2 fallbackHandle;

out vec2 textureUv;
flat out uvec2 handle;

void main()
{
    uint id = commands[gl_DrawID].baseInstance;
    handle = materials[id].color.r < 0.0 ? materials[id].textureHandle : fallbackHandle;
    textureUv = uv;
    gl_Position = viewProjMatrix * objects[id].modelMatrix * vec4(position, 1.0);
}
