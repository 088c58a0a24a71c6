#version 460 core

// The selected object's box and its handles, as lines and faces in the scene: each vertex's
// position and colour.

layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;

uniform mat4 viewProjection;

out vec4 handleColour;

void main()
{
    handleColour = colour;
    gl_Position = viewProjection * vec4(position, 1.0);
}
