/*
 * Works out where each plane of a 4:2:0 picture starts and how far apart its rows lie.
 */
#include "capture/yuv420layout.h"

#include "assets/shader/yuv420constants.h"

#include "log/check.h"

namespace {

std::size_t wholeBlocks(int width)
{
    return (static_cast<std::size_t>(width) + QM_YUV_BLOCK_WIDTH - 1) / QM_YUV_BLOCK_WIDTH * QM_YUV_BLOCK_WIDTH;
}

} // namespace

// Each member builds on those before it, so their declaration order matters: 1918 × 1080 gives
// strides 1920 and 960, uAt 2073600, vAt 2592000 and bytes 3110400.
Yuv420Layout::Yuv420Layout(int pictureWidth, int pictureHeight)
    : width(pictureWidth),
      height(pictureHeight),
      lumaStride(wholeBlocks(pictureWidth)),
      chromaStride(lumaStride / 2),
      uAt(lumaStride * static_cast<std::size_t>(pictureHeight)),
      vAt(uAt + chromaStride * static_cast<std::size_t>(pictureHeight / 2)),
      bytes(vAt + chromaStride * static_cast<std::size_t>(pictureHeight / 2))
{
    QM_CHECK(pictureWidth > 0 && pictureHeight > 0 && pictureWidth % 2 == 0 && pictureHeight % 2 == 0,
             "Yuv420Layout: a 4:2:0 picture has even sides");
}
