/*
 * Helpers for tests that compare transforms: a printer for keyframes and comparisons within a
 * tolerance. The comparisons return an AssertionResult, so that EXPECT_TRUE reports which element
 * differs and by what values.
 */
#pragma once

#include "scene/keyframe.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of
// Keyframe. The rotation prints w last, though glm::quat's constructor takes it first: the
// identity shows as rot(0, 0, 0, 1).
inline void PrintTo(const Keyframe& k, std::ostream* os)
{
    *os << "{pos(" << k.position.x << ", " << k.position.y << ", " << k.position.z << ") angles(" << k.angles.x << ", "
        << k.angles.y << ", " << k.angles.z << ") scale " << k.scale << " rot(" << k.rotation.x << ", " << k.rotation.y
        << ", " << k.rotation.z << ", " << k.rotation.w << ")}";
}

inline ::testing::AssertionResult matricesNear(const glm::mat4& actual, const glm::mat4& expected,
                                               float tolerance = 1e-5f)
{
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            // Written as a negated `<=` so that NaN, for which every comparison is false, counts
            // as a difference. glm indexes the column first.
            if (!(std::abs(actual[c][r] - expected[c][r]) <= tolerance)) {
                return ::testing::AssertionFailure() << "element (row " << r << ", column " << c << ") is "
                                                     << actual[c][r] << ", expected " << expected[c][r];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult vectorsNear(const glm::vec3& actual, const glm::vec3& expected,
                                              float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i) {
        if (!(std::abs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") differs from (" << expected.x
                   << ", " << expected.y << ", " << expected.z << ") in component " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

// q and -q are the same orientation.
inline ::testing::AssertionResult sameOrientation(const glm::quat& actual, const glm::quat& expected,
                                                  float tolerance = 1e-5f)
{
    // Each matrix element is made of products of two components, so the sign of q cancels. The
    // tolerance therefore applies to matrix elements, not to components or an angle.
    return matricesNear(glm::mat4_cast(glm::normalize(actual)), glm::mat4_cast(glm::normalize(expected)), tolerance);
}
