#version 460 core

void main()
{
    gl_Position = vec4(1.0) +;
}
