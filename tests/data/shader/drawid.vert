#version 460 core

layout(location = 0) in vec3 position;

flat out int drawId;

void main()
{
    drawId = gl_DrawID;
    gl_Position = vec4(position, 1.0);
}
