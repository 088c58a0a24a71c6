// How the yuv420 program splits a frame, which the C++ that dispatches it and lays out its
// planes agrees on: the C++ includes this file as a header, the program through the shader
// loader's #include. An invocation converts a block of 8 x 2 pixels, so that it writes whole
// words (two of Y per row, one of U and one of V); a workgroup is 8 x 8 blocks.
#define QM_YUV_BLOCK_WIDTH 8
#define QM_YUV_BLOCK_HEIGHT 2
#define QM_YUV_GROUP_SIDE 8
