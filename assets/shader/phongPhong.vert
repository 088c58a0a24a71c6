#version 460 core

#include "sceneconstants.h"
#include "materialrecord.h"
#include "scenerecords.h"

// The scene in one multi-draw over the commands of the objects in view, nearest first. A
// command's baseInstance names its object: the object, material and weight-offset records
// of that index are the object's own, whatever place its command has in the draw.

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;

layout(std430, binding = 0) readonly buffer Objects { ObjectRecord objects[]; };
layout(std430, binding = 1) readonly buffer Bones { mat4 bones[]; };
layout(std430, binding = 2) readonly buffer Weights { float weights[]; };
layout(std430, binding = 3) readonly buffer WeightOffsets { uint weightOffsets[]; };

// The commands of this draw. gl_BaseVertex and gl_BaseInstance would say where this draw's
// vertices start and which object it is, but not every driver can build a pipeline that
// reads them (the software one cannot), so both come from the draw's command instead.
layout(std430, binding = 5) readonly buffer DrawCommands { DrawCommand commands[]; };

layout(std430, binding = 4) readonly buffer Materials { FragmentData materials[]; };

uniform mat4 viewProjMatrix;

// The material goes to the fragment stage flat, its colour already linear: a vertex is
// shaded far less often than a pixel, and the pixels no longer read the material's record.
out VertexOut {
    vec3 worldPosition;
    vec3 worldNormal;
    vec2 uv;
    flat vec4 color;
    flat uvec2 textureHandle;
    flat float specular;
    flat uint shadow;
} vs;

vec3 toLinear(vec3 c) { return pow(max(c, 0.0), vec3(2.2)); }

const int BonesPerVertex = 7;

// Turns the object about its own vertical axis, more the higher the vertex, so that
// twisting pieces wring rather than spin.
void twist(float amount, inout vec3 p, inout vec3 n)
{
    float angle = amount * max(p.y, 0.0) * 0.5;
    float c = cos(angle);
    float s = sin(angle);
    mat2 turn = mat2(c, -s, s, c);
    p.xz = turn * p.xz;
    n.xz = turn * n.xz;
}

// Waves cloth that hangs from a pole at local x = 0: still at the pole, freest at the far edge.
void wave(float phase, inout vec3 p, inout vec3 n)
{
    float reach = max(p.x, 0.0);
    float amplitude = QM_FLAG_WAVE_REACH * reach;
    float k = 2.2;
    float arg = k * p.x - phase * 2.0 + p.y * 0.6;
    p.z += amplitude * sin(arg);
    float slope = QM_FLAG_WAVE_REACH * sin(arg) + amplitude * k * cos(arg);
    n = normalize(vec3(-slope, 0.0, 1.0) * sign(n.z + 1e-4));
}

mat4 skinMatrix(uint firstWeight, out float total)
{
    uint record = firstWeight + uint(gl_VertexID - commands[gl_DrawID].baseVertex);
    mat4 m = mat4(0.0);
    total = 0.0;
    int boneCount = min(BonesPerVertex, bones.length());
    for (int k = 0; k < boneCount; ++k) {
        float w = weights[record * uint(BonesPerVertex) + uint(k)];
        m += w * bones[k];
        total += w;
    }
    return m;
}

void main()
{
    uint id = commands[gl_DrawID].baseInstance;
    ObjectRecord object = objects[id];
    vec3 p = position;
    vec3 n = normal;
    if (object.twist != 0.0) {
        twist(object.twist, p, n);
    }
    if (object.flagPhase >= 0.0) {
        wave(object.flagPhase, p, n);
    }

    mat4 model = object.modelMatrix;
    mat3 normalMatrix = mat3(object.normalMatrix);
    uint firstWeight = weightOffsets[id];
    if (firstWeight != QM_NOT_SKINNED) {
        float total;
        mat4 skin = skinMatrix(firstWeight, total);
        if (total > 0.0) {
            model = skin;
            normalMatrix = transpose(inverse(mat3(skin)));
        }
    }

    vec4 world = model * vec4(p, 1.0);
    vs.worldPosition = world.xyz;
    vs.worldNormal = normalize(normalMatrix * n);
    vs.uv = uv;
    FragmentData m = materials[id];
    vs.color = m.color.r < 0.0 ? m.color : vec4(toLinear(m.color.rgb), m.color.a);
    vs.textureHandle = m.textureHandle;
    vs.specular = m.specular;
    vs.shadow = m.shadow;
    gl_Position = viewProjMatrix * world;
}
