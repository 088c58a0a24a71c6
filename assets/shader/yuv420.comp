#version 460 core

// A drawn frame turned into the planes an H.264 encoder takes: full-size Y, then U and V at
// half size each way, BT.709 with video levels (16-235, 16-240), rows top first. Each
// invocation does a block of 8 x 2 pixels, so that it writes whole words: two of Y per row,
// one of U and one of V (the average of each 2 x 2 square). A multisampled frame's pixel is
// the mean of its SAMPLES samples, read here rather than resolved first, which would cost a
// pass of its own. Integer arithmetic on the 8-bit values keeps the planes the same on every
// GPU that drew the same frame.

#include "yuv420constants.h"

layout(local_size_x = QM_YUV_GROUP_SIDE, local_size_y = QM_YUV_GROUP_SIDE) in;

// The frame's RGBA8 texels seen as one word each (a view of the texture), red lowest.
#if SAMPLES > 1
layout(binding = 0, r32ui) readonly uniform uimage2DMS frame;
#else
layout(binding = 0, r32ui) readonly uniform uimage2D frame;
#endif
layout(std430, binding = 0) writeonly buffer Planes { uint words[]; };

uniform uint width;
uniform uint height;
// Strides and plane starts in words.
uniform uint lumaStride;
uniform uint chromaStride;
uniform uint uAt;
uniform uint vAt;

// BT.709 weights scaled by 2^16 for 219 (Y) and 224 (U, V) levels; each chroma row sums to 0,
// so a grey has no colour.
const ivec3 ToY = ivec3(11966, 40254, 4064);
const ivec3 ToU = ivec3(-6596, -22190, 28786);
const ivec3 ToV = ivec3(28786, -26146, -2640);

ivec3 unpacked(uint texel)
{
    return ivec3(texel & 255u, (texel >> 8) & 255u, (texel >> 16) & 255u);
}

// Pixel (x, y) counted from the top row, as 0-255; columns past the right edge repeat it.
ivec3 pixel(uint x, uint y)
{
    ivec2 at = ivec2(min(x, width - 1u), height - 1u - y);
#if SAMPLES > 1
    ivec3 sum = ivec3(0);
    for (int k = 0; k < SAMPLES; ++k) {
        sum += unpacked(imageLoad(frame, at, k).r);
    }
    return (sum + SAMPLES / 2) / SAMPLES;
#else
    return unpacked(imageLoad(frame, at).r);
#endif
}

int weigh(ivec3 weights, ivec3 c)
{
    return weights.x * c.x + weights.y * c.y + weights.z * c.z;
}

uint luma(ivec3 c)
{
    return uint(16 + ((weigh(ToY, c) + 32768) >> 16));
}

// From the sum of four pixels.
uint chroma(ivec3 weights, ivec3 sum)
{
    return uint(128 + ((weigh(weights, sum) + 131072) >> 18));
}

void main()
{
    uvec2 block = gl_GlobalInvocationID.xy;
    uint x0 = block.x * QM_YUV_BLOCK_WIDTH;
    uint y0 = block.y * QM_YUV_BLOCK_HEIGHT;
    if (x0 >= width || y0 >= height) {
        return;
    }
    ivec3 sums[4] = ivec3[4](ivec3(0), ivec3(0), ivec3(0), ivec3(0));
    for (uint row = 0u; row < QM_YUV_BLOCK_HEIGHT; ++row) {
        uint ys[2] = uint[2](0u, 0u);
        for (uint i = 0u; i < QM_YUV_BLOCK_WIDTH; ++i) {
            ivec3 c = pixel(x0 + i, y0 + row);
            ys[i / 4u] |= luma(c) << (8u * (i % 4u));
            sums[i / 2u] += c;
        }
        uint at = (y0 + row) * lumaStride + block.x * 2u;
        words[at] = ys[0];
        words[at + 1u] = ys[1];
    }
    uint u = 0u;
    uint v = 0u;
    for (uint i = 0u; i < 4u; ++i) {
        u |= chroma(ToU, sums[i]) << (8u * i);
        v |= chroma(ToV, sums[i]) << (8u * i);
    }
    words[uAt + block.y * chromaStride + block.x] = u;
    words[vAt + block.y * chromaStride + block.x] = v;
}
