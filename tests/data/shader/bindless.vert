#version 460 core

layout(location = 0) in vec3 position;
layout(location = 2) in vec2 uv;

flat out int drawId;
out vec2 texCoord;

void main()
{
    drawId = gl_DrawID;
    texCoord = uv;
    gl_Position = vec4(position, 1.0);
}
