#version 460 core
#extension GL_ARB_bindless_texture : require

// One texture handle per draw of the multi-draw call.
layout(std430, binding = 0) readonly buffer Textures {
    uvec2 handles[];
};

flat in int drawId;
in vec2 texCoord;
out vec4 colour;

void main()
{
    colour = texture(sampler2D(handles[drawId]), texCoord);
}
