/*
 * Checks how a rotation quaternion is turned into angles about x, y and z, and how two keyframes
 * are blended into one. The angle tests compare known rotations with angles worked out by hand,
 * then go the other way and rebuild the rotation from its angles. The blend tests build both ends
 * with key() and look at position, scale, rotation and angles apart from each other. Angles are in
 * radians, and quaternions are written with w first.
 */
#include "scene/keyframe.h"
#include "scenetesting.h"

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>

namespace {

constexpr float halfPi = glm::half_pi<float>();
// Sine and cosine of 45°, about 0.7071. A quaternion holds half its angle, so these are the
// components of a quarter turn.
const float rootHalf = std::sqrt(0.5f);

glm::quat about(float angle, const glm::vec3& axis)
{
    return glm::angleAxis(angle, axis);
}

// The friend PrintTo makes GoogleTest show a failing case by its name instead of by its raw bytes.
struct EulerCase {
    std::string name;
    friend void PrintTo(const EulerCase& c, std::ostream* os) { *os << c.name; }
    glm::quat rotation;
    glm::vec3 angles;
};

class EulerAngles : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerAngles, OfKnownRotations)
{
    // asin is steep next to ±1: a quarter turn about y comes out 3e-4 short in floats.
    EXPECT_TRUE(vectorsNear(eulerAngles(GetParam().rotation), GetParam().angles, 5e-4f));
}

INSTANTIATE_TEST_SUITE_P(
    Keyframe, EulerAngles,
    ::testing::Values(EulerCase{"Identity", glm::quat(1, 0, 0, 0), {0, 0, 0}},
                      // equal components: w² − y² is exactly 0, as for the rotation written by hand
                      EulerCase{"QuarterTurnAboutY", glm::quat(rootHalf, 0, rootHalf, 0), {0, halfPi, 0}},
                      EulerCase{"AboutX", about(0.3f, {1, 0, 0}), {0.3f, 0, 0}},
                      EulerCase{"AboutYNegative", about(-0.5f, {0, 1, 0}), {0, -0.5f, 0}},
                      EulerCase{"AboutZ", about(0.4f, {0, 0, 1}), {0, 0, 0.4f}},
                      EulerCase{"NearlyHalfTurnAboutX", about(3.0f, {1, 0, 0}), {3.0f, 0, 0}},
                      // both pitch terms vanish at the pole, so the pitch comes from x and w alone
                      EulerCase{"GimbalLock", glm::quat(0.5f, 0.5f, 0.5f, -0.5f), {halfPi, halfPi, 0}},
                      EulerCase{"Composed", glm::quat(glm::vec3(0.2f, -0.7f, 1.1f)), {0.2f, -0.7f, 1.1f}}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(EulerAnglesRoundTrip, RebuildTheSameOrientation)
{
    // The angles about y (0.5, 1.2 and -1.4) stay inside ±π/2, about ±1.571, the range asin can
    // return. Beyond it the same orientation would come back as a different set of angles.
    const glm::quat rotations[] = {
        glm::quat(glm::vec3(1.0f, 0.5f, -2.0f)),
        glm::quat(glm::vec3(-0.3f, 1.2f, 2.9f)),
        glm::quat(glm::vec3(2.5f, -1.4f, -0.1f)),
    };
    for (std::size_t i = 0; i < std::size(rotations); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameOrientation(glm::quat(eulerAngles(rotations[i])), rotations[i], 1e-3f));
    }
}

Keyframe key(const glm::vec3& position, float scale, const glm::quat& rotation)
{
    Keyframe k;
    k.position = position;
    k.scale = scale;
    k.rotation = rotation;
    k.angles = {9.0f, 9.0f, 9.0f}; // never a blend's angles: they come from the blended rotation
    return k;
}

TEST(InterpolateKeyframes, BlendsPositionAndScaleLinearly)
{
    // A quarter of the way: 0 + 0.25 · (2, 4, 6) is (0.5, 1, 1.5), and the scale is 1 + 0.25 · (3
    // - 1) = 1.5.
    const Keyframe result
        = interpolateKeyframes(key({0, 0, 0}, 1.0f, {1, 0, 0, 0}), key({2, 4, 6}, 3.0f, {1, 0, 0, 0}), 0.25f);
    EXPECT_TRUE(vectorsNear(result.position, {0.5f, 1.0f, 1.5f}));
    EXPECT_FLOAT_EQ(result.scale, 1.5f);
}

TEST(InterpolateKeyframes, RotatesAlongTheArcAndDerivesTheAngles)
{
    const Keyframe result = interpolateKeyframes(key({}, 1, {1, 0, 0, 0}), key({}, 1, about(halfPi, {0, 0, 1})), 0.5f);
    EXPECT_TRUE(sameOrientation(result.rotation, about(halfPi / 2, {0, 0, 1})));
    // A plain mix of the two quaternions would have a length of about 0.924 here, so this fails if
    // the blend is not kept on the unit sphere.
    EXPECT_NEAR(glm::length(result.rotation), 1.0f, 1e-6f);
    EXPECT_TRUE(vectorsNear(result.angles, {0, 0, halfPi / 2}));
}

TEST(InterpolateKeyframes, TakesTheShorterArc)
{
    // 350° about y is −10°: a quarter of the way is −2.5°, not 87.5°.
    const glm::quat to = about(glm::radians(350.0f), {0, 1, 0});
    // The quaternion of 350° has w = cos 175°, about -0.996, so its dot product with the identity
    // is negative. One end's sign has to be turned for the blend to take the 10° way.
    const Keyframe result = interpolateKeyframes(key({}, 1, {1, 0, 0, 0}), key({}, 1, to), 0.25f);
    EXPECT_TRUE(sameOrientation(result.rotation, about(glm::radians(-2.5f), {0, 1, 0})));
}

TEST(InterpolateKeyframes, OppositeSignsOfOneOrientationStayThatOrientation)
{
    const glm::quat q = about(1.0f, glm::normalize(glm::vec3(1, 2, 3)));
    for (const float f : {0.0f, 0.3f, 0.5f, 1.0f}) {
        SCOPED_TRACE(f);
        // Mixed as they stand, q and -q cancel to zero at f = 0.5 and leave no direction to
        // normalise.
        const Keyframe result = interpolateKeyframes(key({}, 1, q), key({}, 1, -q), f);
        EXPECT_TRUE(sameOrientation(result.rotation, q));
        EXPECT_NEAR(glm::length(result.rotation), 1.0f, 1e-5f);
    }
}

TEST(InterpolateKeyframes, NearlyEqualRotationsBlendLinearlyWithoutNaN)
{
    const glm::quat q = about(0.8f, {0, 1, 0});
    // As q.x is 0, this small change leaves the dot product with q as it was, so the angle between
    // the two is lost to rounding. A spherical blend that divides by that angle's sine would
    // divide by zero or nearly so.
    const glm::quat nearly(q.w, q.x + 1e-5f, q.y, q.z);
    for (const float f : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(f);
        // NaN is unequal to itself, so this comparison also fails if a division by zero slips in.
        EXPECT_EQ(interpolateKeyframes(key({}, 1, q), key({}, 1, q), f).rotation, q);
        const glm::quat blended = interpolateKeyframes(key({}, 1, q), key({}, 1, nearly), f).rotation;
        EXPECT_FLOAT_EQ(blended.x, q.x + (nearly.x - q.x) * f);
        EXPECT_FLOAT_EQ(blended.w, q.w);
    }
}

} // namespace
