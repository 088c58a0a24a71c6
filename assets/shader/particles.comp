#version 460 core

// Glowing motes that trail behind the emitter.
//
// Each particle is two vec4s, in two parallel buffers:
//   state  = position.xyz, age as a fraction of the lifetime (0 new, 1 gone)
//   motion = velocity.xyz, lifetime in seconds
// The render program draws `state` as vertex attribute 0; keeping the age relative to the
// lifetime lets it fade and shrink the motes without seeing `motion`.
//
// The dispatch holds LastCount / 256 + 1 groups, so between 1 and 256 invocations lie
// beyond the current particles. Those spare invocations spawn: spare invocation s starts
// new particles s, s + spare, s + 2 spare, ... below spawnCount. However few spare
// invocations there are, every particle owed this update is started (bounded by
// MaximumCount, since no more can be kept).
//
// Output slots come from the atomic counter. A slot at or past MaximumCount is handed
// back at once, so the counter ends at the number of particles written: the system reads
// it back as the next LastCount.

layout(local_size_x = 256) in;

layout(std430, binding = 0) readonly buffer CurrentState { vec4 currentState[]; };
layout(std430, binding = 1) readonly buffer CurrentMotion { vec4 currentMotion[]; };
layout(std430, binding = 2) writeonly buffer NextState { vec4 nextState[]; };
layout(std430, binding = 3) writeonly buffer NextMotion { vec4 nextMotion[]; };
layout(binding = 4, offset = 0) uniform atomic_uint written;

uniform uint LastCount;
uniform float DeltaT;
uniform float time;
uniform uint MaximumCount;
uniform uint spawnCount;
uniform vec3 sideways;
uniform vec3 startPos;
uniform vec3 startVel;

const float minimumLifetime = 2.5;
const float maximumLifetime = 3.5;
const float inheritedShare = 0.6;  // of the emitter's reversed motion
const float fastestInherited = 12.0;
const float longestStretch = 1.0;  // of path filled with new motes in one update
const float sidewaysSpread = 1.4;
const float jitter = 0.6;
const float lift = 0.25;           // initial upward speed
const float buoyancy = 0.35;       // gentle upward pull
const float drag = 1.2;            // per second

uint hash(uint x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Uniform in [0, 1), advancing `seed`.
float random(inout uint seed)
{
    seed = hash(seed);
    return float(seed >> 8) * (1.0 / 16777216.0);
}

vec3 limitLength(vec3 v, float longest)
{
    float length2 = dot(v, v);
    return length2 > longest * longest ? v * (longest * inversesqrt(length2)) : v;
}

void keep(vec4 state, vec4 motion)
{
    uint slot = atomicCounterIncrement(written);
    if (slot >= MaximumCount) {
        atomicCounterDecrement(written);
        return;
    }
    nextState[slot] = state;
    nextMotion[slot] = motion;
}

void advance(uint index)
{
    vec4 state = currentState[index];
    vec4 motion = currentMotion[index];
    float age = state.w + DeltaT / motion.w;
    if (age >= 1.0) {
        return;
    }
    vec3 velocity = motion.xyz * exp(-drag * DeltaT) + vec3(0.0, buoyancy * DeltaT, 0.0);
    keep(vec4(state.xyz + velocity * DeltaT, age), vec4(velocity, motion.w));
}

// The k-th of the `count` motes started this update. They are spread along the stretch of
// path the emitter covered since the last update, so a fast emitter leaves a continuous
// trail rather than one clump per frame.
void spawn(uint k, uint count)
{
    uint seed = hash(k ^ hash(floatBitsToUint(time)));
    float along = (float(k) + random(seed)) / float(count);
    vec3 stretch = limitLength(startVel * DeltaT, longestStretch);
    vec3 position = startPos + stretch * (1.0 - along);

    vec3 scatter = vec3(random(seed), random(seed), random(seed)) - 0.5;
    vec3 velocity = limitLength(startVel * inheritedShare, fastestInherited)
                    + sideways * (random(seed) * 2.0 - 1.0) * sidewaysSpread
                    + scatter * (2.0 * jitter)
                    + vec3(0.0, lift, 0.0);
    float lifetime = mix(minimumLifetime, maximumLifetime, random(seed));
    keep(vec4(position, 0.0), vec4(velocity, lifetime));
}

void main()
{
    uint index = gl_GlobalInvocationID.x;
    uint lastCount = min(LastCount, MaximumCount);
    if (index < lastCount) {
        advance(index);
        return;
    }
    uint count = min(spawnCount, MaximumCount);
    uint spare = gl_NumWorkGroups.x * gl_WorkGroupSize.x - lastCount;
    for (uint k = index - lastCount; k < count; k += spare) {
        spawn(k, count);
    }
}
