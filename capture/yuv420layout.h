#pragma once

#include <cstddef>

// Where the planes of a 4:2:0 picture lie in one block of bytes, as the GPU writes them: Y
// rows, then U rows, then V rows, top row first. Rows are padded to whole blocks of 8 pixels,
// the most a word of U or V holds (four samples, each for two pixels).
struct Yuv420Layout {
    // Even sides (the encoder's 4:2:0 pictures need them).
    Yuv420Layout(int pictureWidth, int pictureHeight);

    int width;
    int height;
    std::size_t lumaStride;
    std::size_t chromaStride;
    std::size_t uAt;
    std::size_t vAt;
    std::size_t bytes;
};
