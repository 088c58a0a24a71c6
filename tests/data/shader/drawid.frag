#version 460 core

flat in int drawId;
out vec4 colour;

const vec4 palette[4] = vec4[4](vec4(1, 0, 0, 1), vec4(0, 1, 0, 1), vec4(0, 0, 1, 1), vec4(1, 1, 0, 1));

void main()
{
    colour = palette[min(drawId, 3)];
}
