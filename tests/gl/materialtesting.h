#pragma once

#include "engine/shader.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <unordered_set>

// A program that declares the uniforms the materials set.
inline std::shared_ptr<Shader> litProgram()
{
    return std::make_shared<Shader>(std::string(QUILLMOOR_TEST_DATA) + "/material/lit",
                                    std::unordered_set<GLenum>{GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
}

// A uniform's value as the program holds it; components it does not have stay -9.
inline std::array<float, 4> uniformOf(const Shader& shader, const char* name)
{
    std::array<float, 4> value{-9.0f, -9.0f, -9.0f, -9.0f};
    const GLint location = glGetUniformLocation(shader._program, name);
    EXPECT_NE(location, -1) << name;
    glGetUniformfv(shader._program, location, value.data());
    return value;
}
