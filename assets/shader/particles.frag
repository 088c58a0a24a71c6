#version 460 core

// A soft round glow with a hot core. Particles blend with GL_MAX, so a mote fades out by
// going dark: its colour falls to black as it ages.

in float age;

uniform vec3 diffuseColor;

out vec4 color;

void main()
{
    vec2 fromCentre = gl_PointCoord * 2.0 - 1.0;
    float distance2 = dot(fromCentre, fromCentre);
    if (distance2 >= 1.0) {
        discard;
    }
    float glow = (1.0 - distance2) * (1.0 - distance2);
    float life = (1.0 - age) * (1.0 - age);
    // The white-hot core cools away first, leaving the coloured haze.
    float core = pow(glow, 4.0) * (1.0 - age);
    vec3 light = (diffuseColor * glow + vec3(0.6 * core)) * life;
    color = vec4(min(light, vec3(1.0)), glow * life);
}
