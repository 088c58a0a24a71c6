/*
 * Checks the conversion of a rendered picture into Y, U and V planes against BT.709 arithmetic
 * done on the CPU. Two tests upload known pixels straight into a render target, read the planes
 * back and compare them with fixed values or with the floating-point formula. The last draws a
 * multisampled triangle and compares the planes read from its samples with those of the resolved
 * picture. In each readback, start comes before finishOldest, which fills a buffer sized by
 * imageBytes.
 */
#include "capture/yuv420readback.h"
#include "engine/rendertarget.h"

#include "support/glcontext.h"
#include "support/workingdirectory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Yuv420ReadbackTest = GLTest;

using Rgb = std::array<int, 3>;

// One buffer holds all three planes, and the layout gives each one's offset and row stride.
// Coordinates count samples of the plane asked for, so the pixel at (6, 4) has its chroma at (3,
// 2). Nothing is bounds checked.
struct Planes {
    std::vector<std::uint8_t> bytes;
    Yuv420Layout layout;

    int y(int x, int row) const
    {
        return bytes[layout.lumaStride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x)];
    }
    int u(int x, int row) const
    {
        return bytes[layout.uAt + layout.chromaStride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x)];
    }
    int v(int x, int row) const
    {
        return bytes[layout.vAt + layout.chromaStride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x)];
    }
};

// Converts `rgb` (rows top first) through a render target's picture, as a capture does.
Planes converted(int width, int height, const std::vector<Rgb>& rgb)
{
    WorkingDirectory inRepository{repositoryRoot()};
    const RenderTarget target(width, height, 1);
    // GL keeps the bottom row first.
    std::vector<std::uint8_t> rgba;
    // With a height of 2, row 1 is appended first and row 0 last, so the caller's top row ends up
    // as GL's highest one.
    for (int row = height - 1; row >= 0; --row) {
        for (int x = 0; x < width; ++x) {
            const Rgb& c = rgb[static_cast<std::size_t>(row * width + x)];
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                     static_cast<std::uint8_t>(c[2]), 255});
        }
    }
    // The pixels go directly into the resolved texture, so no drawing or resolving is needed. At
    // four bytes a pixel, rows of any width meet GL's default unpack alignment without padding.
    glTextureSubImage2D(target.resolvedTexture(), 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    Yuv420Readback readback(target, 2);
    EXPECT_TRUE(readback.built());
    readback.start();
    Planes planes{std::vector<std::uint8_t>(readback.imageBytes()), readback.layout()};
    readback.finishOldest(planes.bytes);
    return planes;
}

// BT.709 with video levels, worked out in floating point.
std::array<double, 3> bt709(const Rgb& c)
{
    const double r = c[0] / 255.0;
    const double g = c[1] / 255.0;
    const double b = c[2] / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    // The divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126), which bring the colour differences
    // to -0.5..0.5 and so chroma to 16..240. Pure red has y = 0.2126, giving 62.56, 102.34 and
    // 240, or 63, 102 and 240 once rounded.
    return {16.0 + 219.0 * y, 128.0 + 224.0 * (b - y) / 1.8556, 128.0 + 224.0 * (r - y) / 1.5748};
}

// Squares of one colour each give the colour's textbook BT.709 values, in every plane.
TEST_F(Yuv420ReadbackTest, ColoursHaveTheirTextbookValues)
{
    struct Case {
        const char* name;
        Rgb rgb;
        std::array<int, 3> yuv;
    };
    const std::array<Case, 7> cases{{
        {"white", {255, 255, 255}, {235, 128, 128}},
        {"black", {0, 0, 0}, {16, 128, 128}},
        {"grey", {128, 128, 128}, {126, 128, 128}},
        {"red", {255, 0, 0}, {63, 102, 240}},
        {"green", {0, 255, 0}, {173, 42, 26}},
        {"blue", {0, 0, 255}, {32, 240, 118}},
        {"yellow", {255, 255, 0}, {219, 16, 138}},
    }};
    // One 2 x 2 square per colour, side by side, on a picture 16 wide.
    constexpr int Width = 16;
    constexpr int Height = 2;
    // Seven squares fill 14 of the 16 columns; the last two stay black.
    std::vector<Rgb> rgb(Width * Height, Rgb{0, 0, 0});
    for (std::size_t k = 0; k < cases.size(); ++k) {
        for (int row = 0; row < 2; ++row) {
            for (int x = 0; x < 2; ++x) {
                // The fourth colour (k = 3) in row 1 starts at index 16 + 6 = 22.
                rgb[static_cast<std::size_t>(row * Width) + 2 * k + static_cast<std::size_t>(x)] = cases[k].rgb;
            }
        }
    }
    const Planes planes = converted(Width, Height, rgb);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        const int x = static_cast<int>(2 * k);
        // Each square covers exactly one chroma sample, so averaging its four equal pixels cannot
        // alter the colour.
        EXPECT_EQ((std::array<int, 3>{planes.y(x, 0), planes.u(x / 2, 0), planes.v(x / 2, 0)}), cases[k].yuv);
        // The opposite corner of the square shows that luma is written for the second row and
        // column too.
        EXPECT_EQ(planes.y(x + 1, 1), cases[k].yuv[0]);
    }
}

// A picture of random pixels whose width is not a whole number of the shader's blocks: every
// sample in its place (top row first), within one level of the exact conversion, chroma as the
// mean of its square.
TEST_F(Yuv420ReadbackTest, EveryPixelLandsInItsPlaceTopRowFirst)
{
    constexpr int Width = 42;
    constexpr int Height = 10;
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(0, 255);
    std::vector<Rgb> rgb(Width * Height);
    for (Rgb& c : rgb) {
        c = {level(random), level(random), level(random)};
    }
    const Planes planes = converted(Width, Height, rgb);
    const auto at = [&](int x, int row) { return rgb[static_cast<std::size_t>(row * Width + x)]; };
    int worst = 0;
    for (int row = 0; row < Height; ++row) {
        for (int x = 0; x < Width; ++x) {
            // Rounding the difference means that 1.4 counts as 1 and passes, while 1.5 counts as 2
            // and fails.
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(planes.y(x, row) - bt709(at(x, row))[0]))));
        }
    }
    for (int row = 0; row < Height / 2; ++row) {
        for (int x = 0; x < Width / 2; ++x) {
            std::array<double, 3> mean{};
            for (const Rgb& c :
                 {at(2 * x, 2 * row), at(2 * x + 1, 2 * row), at(2 * x, 2 * row + 1), at(2 * x + 1, 2 * row + 1)}) {
                const std::array<double, 3> yuv = bt709(c);
                for (std::size_t i = 0; i < 3; ++i) {
                    // The conversion is linear apart from a constant offset, so averaging four
                    // converted pixels equals converting their average.
                    mean[i] += yuv[i] / 4.0;
                }
            }
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(planes.u(x, row) - mean[1]))));
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(planes.v(x, row) - mean[2]))));
        }
    }
    EXPECT_LE(worst, 1);
}

// The caller owns the shader returned and has to delete it.
GLuint compiled(GLenum stage, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// A multisampled frame is read sample by sample, which gives the planes of the resolved
// frame: a triangle drawn into two of four samples over a cleared frame, edges and all.
TEST_F(Yuv420ReadbackTest, AMultisampledFrameGivesThePlanesOfItsResolvedPicture)
{
    WorkingDirectory inRepository{repositoryRoot()};
    constexpr int Width = 40;
    constexpr int Height = 24;
    const RenderTarget target(Width, Height, 4);
    target.bind();
    const float background[4] = {0.1f, 0.6f, 0.3f, 1.0f};
    glClearBufferfv(GL_COLOR, 0, background);
    const GLuint program = glCreateProgram();
    const GLuint vertex = compiled(GL_VERTEX_SHADER, R"(#version 460 core
const vec2 corners[3] = vec2[3](vec2(-0.9, -0.8), vec2(0.7, -0.3), vec2(-0.2, 0.9));
void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); })");
    // The mask 0x5 is binary 0101, so the triangle reaches samples 0 and 2 while 1 and 3 keep the
    // background. Even pixels well inside it therefore hold two colours, and reading a single
    // sample would not match the resolved picture.
    const GLuint fragment = compiled(GL_FRAGMENT_SHADER, R"(#version 460 core
out vec4 colour;
void main() { colour = vec4(0.9, 0.2, 0.7, 1.0); gl_SampleMask[0] = 0x5; })");
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLuint vertexArray = 0;
    // The corners come from gl_VertexID, yet the core profile still needs a vertex array bound to
    // draw.
    glCreateVertexArrays(1, &vertexArray);
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glDeleteProgram(program);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // This readback finishes before resolve is called below, so it cannot be taking its planes
    // from a picture this test has already resolved.
    Yuv420Readback fromSamples(target, 1);
    ASSERT_TRUE(fromSamples.built());
    fromSamples.start();
    std::vector<std::uint8_t> sampled(fromSamples.imageBytes());
    fromSamples.finishOldest(sampled);

    target.resolve();
    RenderTarget resolved(Width, Height, 1);
    // Both rectangles have the same size, so the blit copies pixel for pixel. The second readback
    // then works from a target with one sample per pixel.
    glBlitNamedFramebuffer(target.resolvedFramebuffer(), resolved.resolvedFramebuffer(), 0, 0, Width, Height, 0, 0,
                           Width, Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    Yuv420Readback fromPicture(resolved, 1);
    fromPicture.start();
    std::vector<std::uint8_t> pictured(fromPicture.imageBytes());
    fromPicture.finishOldest(pictured);

    // The loop indexes both buffers by the size of the first, so a mismatch has to end the test
    // here.
    ASSERT_EQ(sampled.size(), pictured.size());
    int worst = 0;
    int mixed = 0;
    for (std::size_t i = 0; i < sampled.size(); ++i) {
        worst = std::max(worst, std::abs(sampled[i] - pictured[i]));
    }
    const Yuv420Layout& layout = fromPicture.layout();
    for (int x = 0; x < Width; ++x) {
        const int y = pictured[layout.lumaStride * (Height / 2) + static_cast<std::size_t>(x)];
        // Counts pixels in the middle row whose luma differs from its leftmost one, which lies
        // outside the triangle. Without this, two frames of plain background would agree and pass.
        mixed += y != pictured[layout.lumaStride * (Height / 2)] ? 1 : 0;
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(mixed, 0) << "the triangle is not in the frame";
}

} // namespace
