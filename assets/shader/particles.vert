#version 460 core

// One mote per particle: attribute 0 is its position and its age as a fraction of its
// lifetime. Sizes are in pixels, so the motes read the same at any zoom. Every slot of the
// ring is drawn: an empty or dead one (age 1) is put outside the view, where GL discards
// a point whole.

layout(location = 0) in vec4 particle;

uniform mat4 modelMatrix;
uniform mat4 viewMatrix; // projection * view

out float age;

const float newSize = 14.0;
const float oldSize = 3.0;

void main()
{
    age = clamp(particle.w, 0.0, 1.0);
    gl_PointSize = mix(newSize, oldSize, age);
    if (age >= 1.0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    gl_Position = viewMatrix * modelMatrix * vec4(particle.xyz, 1.0);
}
