#version 460 core

#include "sceneconstants.h"
#include "scenerecords.h"

// The scene's culling on the GPU: each mesh node's bounds, grown by what this frame's record
// and bones can do to its vertices, tested against the view, and the commands of the nodes in
// view written nearest first, the opaque ones apart from the alpha-tested ones, with their two
// counts, which glMultiDrawElementsIndirectCount reads. It does what draw/sceneculling.cpp does
// on the CPU, operation for operation (`precise` keeps the compiler from fusing them), so both
// give the same commands in the same order.
//
// One workgroup does it all, so the order is decided rather than raced: the nodes in view are
// packed by prefix sums, sorted by (depth, node) with a bitonic sort, then dealt out by kind.

layout(local_size_x = QM_CULL_GROUP) in;

layout(std430, binding = 0) readonly buffer Objects { ObjectRecord objects[]; };
layout(std430, binding = 1) readonly buffer Bones { mat4 bones[]; };

layout(std430, binding = 6) readonly buffer Nodes { CullNode nodes[]; };

// Words 0 and 1: the opaque and alpha-tested counts; from `keysAt` the (depth, node) keys, from
// `opaqueAt` and `cutoutAt` the two lists of commands, five words each.
layout(std430, binding = 7) coherent buffer Output { uint words[]; };

uniform vec4 planes[6];
uniform vec4 depthRow;
uniform uint nodeCount;
uniform uint boneCount;
uniform uint cull;
uniform uint keysAt;
uniform uint opaqueAt;
uniform uint cutoutAt;

struct Box {
    vec3 lo;
    vec3 hi;
};

bool empty(Box box)
{
    return box.lo.x > box.hi.x || box.lo.y > box.hi.y || box.lo.z > box.hi.z;
}

Box transformed(Box box, mat4 m)
{
    if (empty(box)) {
        return box;
    }
    precise vec3 lo = m[3].xyz;
    precise vec3 hi = m[3].xyz;
    for (int column = 0; column < 3; ++column) {
        for (int i = 0; i < 3; ++i) {
            precise float a = m[column][i] * box.lo[column];
            precise float b = m[column][i] * box.hi[column];
            lo[i] += min(a, b);
            hi[i] += max(a, b);
        }
    }
    return Box(lo, hi);
}

Box turnedAboutVertical(Box box)
{
    float x = max(abs(box.lo.x), abs(box.hi.x));
    float z = max(abs(box.lo.z), abs(box.hi.z));
    precise float squares = x * x + z * z;
    float radius = sqrt(squares);
    return Box(vec3(-radius, box.lo.y, -radius), vec3(radius, box.hi.y, radius));
}

Box waved(Box box)
{
    precise float swing = float(QM_FLAG_WAVE_REACH) * max(box.hi.x, 0.0);
    precise float nearSide = box.lo.z - swing;
    precise float farSide = box.hi.z + swing;
    return Box(vec3(box.lo.x, box.lo.y, nearSide), vec3(box.hi.x, box.hi.y, farSide));
}

Box worldBounds(uint node)
{
    CullNode n = nodes[node];
    ObjectRecord record = objects[node];
    Box local = Box(n.boundsMin, n.boundsMax);
    if (record.twist != 0.0) {
        local = turnedAboutVertical(local);
    }
    if (record.flagPhase >= 0.0) {
        local = waved(local);
    }
    Box world = Box(vec3(1.0), vec3(-1.0));
    if ((n.flags & QM_CULL_OWN_MATRIX) != 0u) {
        world = transformed(local, record.modelMatrix);
    }
    for (uint k = 0u; k < boneCount; ++k) {
        if (((n.bones >> k) & 1u) != 0u) {
            Box moved = transformed(local, bones[k]);
            world = empty(world) ? moved : Box(min(world.lo, moved.lo), max(world.hi, moved.hi));
        }
    }
    return world;
}

bool sees(Box world)
{
    if (empty(world)) {
        return false;
    }
    for (int p = 0; p < 6; ++p) {
        vec4 plane = planes[p];
        vec3 corner = vec3(plane.x >= 0.0 ? world.hi.x : world.lo.x, plane.y >= 0.0 ? world.hi.y : world.lo.y,
                           plane.z >= 0.0 ? world.hi.z : world.lo.z);
        precise float side = plane.x * corner.x + plane.y * corner.y + plane.z * corner.z + plane.w;
        if (side < 0.0) {
            return false;
        }
    }
    return true;
}

// As glm::dot adds the products of two vec4s: in pairs.
float depthOf(Box world)
{
    precise vec3 centre = (world.lo + world.hi) * 0.5;
    precise vec4 products = depthRow * vec4(centre, 1.0);
    precise float depth = (products.x + products.y) + (products.z + products.w);
    return depth;
}

shared uint scan[QM_CULL_GROUP];
shared uint packedCount;
shared uint opaqueDealt;
shared uint cutoutDealt;

// Every invocation's count of the invocations before it whose `value` is set; the group's
// total is left in scan[QM_CULL_GROUP - 1] until the next call.
uint exclusiveScan(bool value)
{
    uint i = gl_LocalInvocationIndex;
    uint own = value ? 1u : 0u;
    scan[i] = own;
    barrier();
    for (uint step = 1u; step < uint(QM_CULL_GROUP); step <<= 1u) {
        uint add = i >= step ? scan[i - step] : 0u;
        barrier();
        scan[i] += add;
        barrier();
    }
    return scan[i] - own;
}

float keyDepth(uint i)
{
    return uintBitsToFloat(words[keysAt + 2u * i]);
}

uint keyNode(uint i)
{
    return words[keysAt + 2u * i + 1u];
}

void writeKey(uint i, float depth, uint node)
{
    words[keysAt + 2u * i] = floatBitsToUint(depth);
    words[keysAt + 2u * i + 1u] = node;
}

bool before(float depthA, uint nodeA, float depthB, uint nodeB)
{
    return depthA < depthB || (depthA == depthB && nodeA < nodeB);
}

void writeCommand(uint at, uint index, uint node)
{
    uint word = at + 5u * index;
    words[word] = nodes[node].count;
    words[word + 1u] = 1u;
    words[word + 2u] = nodes[node].firstIndex;
    words[word + 3u] = uint(nodes[node].baseVertex);
    words[word + 4u] = node;
}

void main()
{
    uint self = gl_LocalInvocationIndex;
    if (self == 0u) {
        packedCount = 0u;
    }
    barrier();

    // The nodes in view, packed in node order.
    for (uint base = 0u; base < nodeCount; base += uint(QM_CULL_GROUP)) {
        uint node = base + self;
        bool seen = false;
        float depth = 0.0;
        if (node < nodeCount) {
            Box world = worldBounds(node);
            seen = cull == 0u || sees(world);
            // A node without vertices has no depth of its own; it draws nothing anyway.
            depth = empty(world) ? 0.0 : depthOf(world);
        }
        uint at = exclusiveScan(seen);
        uint already = packedCount;
        if (seen) {
            writeKey(already + at, depth, node);
        }
        uint total = scan[QM_CULL_GROUP - 1];
        barrier();
        if (self == 0u) {
            packedCount = already + total;
        }
        barrier();
    }
    uint inView = packedCount;

    // Nearest first: padded to a power of two with keys that sort last.
    uint size = 1u;
    while (size < inView) {
        size <<= 1u;
    }
    for (uint i = inView + self; i < size; i += uint(QM_CULL_GROUP)) {
        writeKey(i, uintBitsToFloat(0x7F800000u), 0xFFFFFFFFu);
    }
    memoryBarrierBuffer();
    barrier();
    for (uint k = 2u; k <= size; k <<= 1u) {
        for (uint j = k >> 1u; j > 0u; j >>= 1u) {
            for (uint i = self; i < size; i += uint(QM_CULL_GROUP)) {
                uint partner = i ^ j;
                if (partner > i) {
                    float depthA = keyDepth(i);
                    uint nodeA = keyNode(i);
                    float depthB = keyDepth(partner);
                    uint nodeB = keyNode(partner);
                    bool ascending = (i & k) == 0u;
                    if (ascending == before(depthB, nodeB, depthA, nodeA)) {
                        writeKey(i, depthB, nodeB);
                        writeKey(partner, depthA, nodeA);
                    }
                }
            }
            memoryBarrierBuffer();
            barrier();
        }
    }

    // Dealt out by kind, each list keeping the order.
    if (self == 0u) {
        opaqueDealt = 0u;
        cutoutDealt = 0u;
    }
    barrier();
    for (uint base = 0u; base < inView; base += uint(QM_CULL_GROUP)) {
        uint i = base + self;
        bool valid = i < inView;
        uint node = valid ? keyNode(i) : 0u;
        bool cutout = valid && (nodes[node].flags & QM_CULL_CUTOUT) != 0u;
        uint cutoutBefore = exclusiveScan(cutout);
        uint cutoutTotal = scan[QM_CULL_GROUP - 1];
        uint opaqueAlready = opaqueDealt;
        uint cutoutAlready = cutoutDealt;
        if (cutout) {
            writeCommand(cutoutAt, cutoutAlready + cutoutBefore, node);
        } else if (valid) {
            // Every invocation before this one holds a node too.
            writeCommand(opaqueAt, opaqueAlready + self - cutoutBefore, node);
        }
        barrier();
        if (self == 0u) {
            uint dealt = min(uint(QM_CULL_GROUP), inView - base);
            opaqueDealt = opaqueAlready + dealt - cutoutTotal;
            cutoutDealt = cutoutAlready + cutoutTotal;
        }
        barrier();
    }
    if (self == 0u) {
        words[0] = opaqueDealt;
        words[1] = cutoutDealt;
    }
}
