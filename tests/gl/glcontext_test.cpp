/*
 * Checks what the other GL tests build on: a 4.6 core context with bindless textures, and a
 * fixture that collects GL errors.
 */
#include "support/glcontext.h"

namespace {

using GLContext = GLTest;

TEST_F(GLContext, IsCoreFourSixWithBindlessTextures)
{
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Folds both numbers into one: 4 * 10 + 6 = 46.
    EXPECT_EQ(major * 10 + minor, 46);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_TRUE(GLEW_ARB_bindless_texture);
}

TEST_F(GLContext, ReportsGLErrorsThroughDebugOutput)
{
    glEnable(GL_INVALID_VALUE); // not a capability: GL_INVALID_ENUM
    EXPECT_EQ(errors().size(), 1u);
    // Removes the provoked error, so it does not stay in the fixture's list.
    clearErrors();
}

} // namespace
