#version 460 core
#extension GL_ARB_bindless_texture : require

in vec2 textureUv;
flat in uvec2 handle;

out vec4 fragColor;

void main()
{
    fragColor = texture(sampler2D(handle), textureUv);
}
