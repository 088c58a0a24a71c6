/*
 * Draws into an off-screen target in a live GL context and reads the result back through both its
 * resolved framebuffer and its resolved texture. The target is used in a fixed order: bind, draw,
 * resolve, then read. The remaining tests query GL for sample counts and depth bits and follow
 * framebuffer names through a move.
 */
#include "engine/rendertarget.h"

#include "support/glcontext.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

using RenderTargetTest = GLTest;

// An even width puts the colour edge exactly at Width / 2 = 12; the sides differ, so swapped ones
// would show.
constexpr int Width = 24;
constexpr int Height = 10;

// Expects tightly packed RGBA rows, and x and y inside the picture, as no bounds are checked.
// Pixel (11, 9) starts at byte (9 * 24 + 11) * 4 = 908 of 960.
std::array<unsigned char, 4> pixelAt(const std::vector<unsigned char>& pixels, int x, int y)
{
    const auto at = static_cast<std::size_t>((y * Width + x) * 4);
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// Asks by framebuffer name, so the current binding stays as it is. A failed query leaves 0, which
// matches none of the sizes expected below.
GLint attachmentParameter(GLuint framebuffer, GLenum attachment, GLenum parameter)
{
    GLint value = 0;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, attachment, parameter, &value);
    return value;
}

// Whatever the samples, what is drawn into the target after `bind` can be read from the
// resolved framebuffer after `resolve`: a red left half beside a blue right half, drawn
// through the viewport that `bind` set.
TEST_F(RenderTargetTest, WhatIsDrawnAfterBindIsReadFromTheResolvedFramebuffer)
{
    for (const int samples : {0, 1, 4}) {
        SCOPED_TRACE(samples);
        const RenderTarget target(Width, Height, samples);
        // A wrong viewport beforehand makes the check below prove that bind sets its own.
        glViewport(0, 0, 1, 1);
        target.bind();

        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, Width, Height}));
        GLint drawFramebuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        EXPECT_NE(drawFramebuffer, 0);

        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // Clears obey the scissor box: columns 0 to 11 turn red, 12 to 23 stay blue.
        glScissor(0, 0, Width / 2, Height);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Left on, the scissor test would also clip a blit and the next round's blue clear.
        glDisable(GL_SCISSOR_TEST);
        target.resolve();

        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.resolvedFramebuffer());
        const std::vector<unsigned char> pixels = readPixels(Width, Height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(pixelAt(pixels, 0, 0), (std::array<unsigned char, 4>{255, 0, 0, 255}));
        // Columns 11 and 12 lie on either side of the edge, so a shift by one pixel fails.
        EXPECT_EQ(pixelAt(pixels, Width / 2 - 1, Height - 1), (std::array<unsigned char, 4>{255, 0, 0, 255}));
        EXPECT_EQ(pixelAt(pixels, Width / 2, 0), (std::array<unsigned char, 4>{0, 0, 255, 255}));
        EXPECT_EQ(pixelAt(pixels, Width - 1, Height - 1), (std::array<unsigned char, 4>{0, 0, 255, 255}));

        std::vector<unsigned char> texels(pixels.size());
        glGetTextureImage(target.resolvedTexture(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(texels.size()),
                          texels.data());
        EXPECT_EQ(texels, pixels) << "the resolved texture holds another picture";
    }
}

TEST_F(RenderTargetTest, HasDepthAndTheAskedSamplesWhileTheResolvedFramebufferHasOneSample)
{
    const RenderTarget single(Width, Height, 1);
    const RenderTarget multi(Width, Height, 4);
    EXPECT_EQ(multi.width(), Width);
    EXPECT_EQ(multi.height(), Height);

    GLint samples = -1;
    glGetNamedFramebufferParameteriv(single.resolvedFramebuffer(), GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);
    glGetNamedFramebufferParameteriv(multi.resolvedFramebuffer(), GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);

    multi.bind();
    glGetIntegerv(GL_SAMPLES, &samples);
    // GL may round a sample count up, so more than 4 is accepted.
    EXPECT_GE(samples, 4);
    GLint drawn = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    // A multisampled target draws into one framebuffer and resolves into another.
    EXPECT_NE(static_cast<GLuint>(drawn), multi.resolvedFramebuffer());
    EXPECT_EQ(attachmentParameter(static_cast<GLuint>(drawn), GL_DEPTH_ATTACHMENT,
                                  GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE),
              24);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    EXPECT_EQ(attachmentParameter(single.resolvedFramebuffer(), GL_DEPTH_ATTACHMENT,
                                  GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE),
              24);
    EXPECT_EQ(attachmentParameter(single.resolvedFramebuffer(), GL_COLOR_ATTACHMENT0,
                                  GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE),
              8);
}

TEST_F(RenderTargetTest, MovingHandsOverTheFramebuffersAndTheMovedFromDeletesNothing)
{
    RenderTarget first(Width, Height, 4);
    const GLuint resolved = first.resolvedFramebuffer();
    RenderTarget second(std::move(first));
    EXPECT_EQ(second.resolvedFramebuffer(), resolved);
    // Deleting name 0 does nothing in GL, so the emptied object must hold 0 and not the old name.
    EXPECT_EQ(first.resolvedFramebuffer(), 0u);
    EXPECT_EQ(glIsFramebuffer(resolved), GL_TRUE);

    RenderTarget third(8, 8, 1);
    const GLuint replaced = third.resolvedFramebuffer();
    // Assignment has to free the framebuffer that third already owned, or it would leak.
    third = std::move(second);
    EXPECT_EQ(third.resolvedFramebuffer(), resolved);
    EXPECT_EQ(third.width(), Width);
    EXPECT_EQ(glIsFramebuffer(replaced), GL_FALSE);
}

} // namespace
