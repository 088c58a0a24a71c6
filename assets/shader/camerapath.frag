#version 460 core

// The lines keep their colours as they are: a guide, not a lit part of the scene.

in vec4 lineColour;

out vec4 fragColor;

void main()
{
    fragColor = lineColour;
}
