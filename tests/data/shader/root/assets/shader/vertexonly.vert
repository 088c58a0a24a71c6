#version 460 core

layout(location = 0) in vec3 position;

// Each instance lands one unit further right, so instanced draws show their count.
void main()
{
    gl_Position = vec4(position.x + float(gl_InstanceID), position.y, position.z, 1.0);
}
