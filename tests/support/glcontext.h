#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

struct GLFWwindow;

// Gives each test a current, hidden GL 4.6 core context. Every GL error that the
// driver reports through KHR_debug while the test runs makes the test fail.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Errors reported so far in this test, for tests that provoke one on purpose.
    static std::vector<std::string>& errors();
    // Forgets the errors reported so far (after a test has checked an expected one).
    static void clearErrors() { errors().clear(); }

    static GLFWwindow* window();
};

// Reads back an RGBA8 image of the currently bound read framebuffer.
std::vector<unsigned char> readPixels(int width, int height);
