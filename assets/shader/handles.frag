#version 460 core

// Guides for the author keep their colours as they are, unlit; a square's face keeps its
// alpha, so the scene shows through it.

in vec4 handleColour;

out vec4 fragColor;

void main()
{
    fragColor = handleColour;
}
