#version 460 core

// Glowing motes that trail behind the emitter.
//
// Each particle is two vec4s, in two parallel buffers:
//   state  = position.xyz, age as a fraction of the lifetime (0 new, 1 gone)
//   motion = velocity.xyz, lifetime in seconds
// The render program draws `state` as vertex attribute 0; keeping the age relative to the
// lifetime lets it fade and shrink the motes without seeing `motion`.
//
// The particles live in a ring of MaximumCount slots: the n-th particle the emitter has
// started since show time 0 lives in slot n % MaximumCount, and its random numbers come
// from n. One invocation per slot either starts the newest particle of this update that
// belongs there or advances what the slot holds, always writing it to the same slot of
// the next buffer. Nothing depends on the order the invocations run in: the buffer's
// contents after an update depend only on the update's inputs.

layout(local_size_x = QM_PARTICLE_GROUP_SIZE) in;

layout(std430, binding = 0) readonly buffer CurrentState { vec4 currentState[]; };
layout(std430, binding = 1) readonly buffer CurrentMotion { vec4 currentMotion[]; };
layout(std430, binding = 2) writeonly buffer NextState { vec4 nextState[]; };
layout(std430, binding = 3) writeonly buffer NextMotion { vec4 nextMotion[]; };

uniform float DeltaT;
uniform uint MaximumCount;
uniform uint FirstNew; // emission index of the first particle this update starts
uniform uint NewCount;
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
const vec4 emptyState = vec4(0.0, 0.0, 0.0, 1.0); // as the system clears a slot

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

void advance(uint slot)
{
    vec4 state = currentState[slot];
    vec4 motion = currentMotion[slot];
    float age = state.w + DeltaT / motion.w;
    if (state.w >= 1.0 || age >= 1.0) {
        // A dead particle leaves the slot as a reset leaves it, so the contents are the
        // same whether the slot was never used or its particle has died.
        nextState[slot] = emptyState;
        nextMotion[slot] = vec4(0.0);
        return;
    }
    vec3 velocity = motion.xyz * exp(-drag * DeltaT) + vec3(0.0, buoyancy * DeltaT, 0.0);
    nextState[slot] = vec4(state.xyz + velocity * DeltaT, age);
    nextMotion[slot] = vec4(velocity, motion.w);
}

// Particle n, the k-th of the `count` motes started this update, into `slot`. They are
// spread along the stretch of path the emitter covered since the last update, so a fast
// emitter leaves a continuous trail rather than one clump per frame.
void spawn(uint slot, uint n, uint k, uint count)
{
    uint seed = hash(n ^ 0x9e3779b9u);
    float along = (float(k) + random(seed)) / float(count);
    vec3 stretch = limitLength(startVel * DeltaT, longestStretch);
    vec3 position = startPos + stretch * (1.0 - along);

    vec3 scatter = vec3(random(seed), random(seed), random(seed)) - 0.5;
    vec3 velocity = limitLength(startVel * inheritedShare, fastestInherited)
                    + sideways * (random(seed) * 2.0 - 1.0) * sidewaysSpread
                    + scatter * (2.0 * jitter)
                    + vec3(0.0, lift, 0.0);
    float lifetime = mix(minimumLifetime, maximumLifetime, random(seed));
    nextState[slot] = vec4(position, 0.0);
    nextMotion[slot] = vec4(velocity, lifetime);
}

void main()
{
    uint slot = gl_GlobalInvocationID.x;
    if (slot >= MaximumCount) {
        return;
    }
    if (NewCount > 0u) {
        // The newest particle of this update whose emission index falls on this slot.
        uint last = FirstNew + NewCount - 1u;
        uint back = (last % MaximumCount + MaximumCount - slot) % MaximumCount;
        if (back < NewCount) {
            uint n = last - back;
            spawn(slot, n, n - FirstNew, NewCount);
            return;
        }
    }
    advance(slot);
}
