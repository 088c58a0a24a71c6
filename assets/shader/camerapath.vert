#version 460 core

// The scripted camera's keys and path, as lines in the scene: each end's position and colour.

layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;

uniform mat4 viewProjection;

out vec4 lineColour;

void main()
{
    lineColour = colour;
    gl_Position = viewProjection * vec4(position, 1.0);
}
