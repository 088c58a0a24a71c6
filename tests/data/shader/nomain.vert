#version 460 core

vec4 unused()
{
    return vec4(1.0);
}
