#version 460 core

#include "../../assets/shader/scenerecords.h"

// The raster floor: positions only, each placed by its object's own record.

layout(location = 0) in vec3 position;

layout(std430, binding = 0) readonly buffer Objects { ObjectRecord objects[]; };
layout(std430, binding = 5) readonly buffer DrawCommands { DrawCommand commands[]; };

uniform mat4 viewProjMatrix;

void main()
{
    gl_Position = viewProjMatrix * objects[commands[gl_DrawID].baseInstance].modelMatrix * vec4(position, 1.0);
}
