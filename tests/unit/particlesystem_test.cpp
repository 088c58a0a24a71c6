#include "scene/particlesystem.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

::testing::AssertionResult near(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tolerance)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

TEST(ParticleDispatch, OneGroupMoreThanTheCurrentParticlesFill)
{
    EXPECT_EQ(dispatchGroups(0), 1u);
    EXPECT_EQ(dispatchGroups(255), 1u);
    EXPECT_EQ(dispatchGroups(256), 2u);
    EXPECT_EQ(dispatchGroups(4095), 16u);
    EXPECT_EQ(dispatchGroups(4096), 17u);
}

struct ScheduleCase {
    std::string name;
    friend void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }
    float dt;
    std::vector<std::uint32_t> spawned;
    std::vector<double> owed; // fraction left after each step
};

class SpawnSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(SpawnSchedule, CarriesTheFractionToTheNextStep)
{
    double accumulator = 0.0;
    for (std::size_t step = 0; step < GetParam().spawned.size(); ++step) {
        EXPECT_EQ(takeSpawnCount(accumulator, GetParam().dt, 128.0), GetParam().spawned[step]) << "step " << step;
        EXPECT_NEAR(accumulator, GetParam().owed[step], 1e-6) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Particles, SpawnSchedule,
    ::testing::Values(ScheduleCase{"SixtyFourthOfASecond", 1.0f / 64.0f, {2, 2, 2}, {0.0, 0.0, 0.0}},
                      ScheduleCase{"HundredthOfASecond", 0.01f, {1, 1, 1, 2}, {0.28, 0.56, 0.84, 0.12}},
                      ScheduleCase{"TwoHundredthOfASecond", 0.005f, {0, 1}, {0.64, 0.28}},
                      ScheduleCase{"FirstFrame", 0.0f, {0, 0}, {0.0, 0.0}}),
    [](const auto& c) { return c.param.name; });

TEST(SpawnSchedule, NonFiniteStepOwesNothingAndLeavesTheFractionIntact)
{
    double accumulator = 0.5;
    EXPECT_EQ(takeSpawnCount(accumulator, std::numeric_limits<float>::quiet_NaN(), 128.0), 0u);
    EXPECT_EQ(takeSpawnCount(accumulator, std::numeric_limits<float>::infinity(), 128.0), 0u);
    EXPECT_EQ(accumulator, 0.5);
    EXPECT_EQ(takeSpawnCount(accumulator, 1.0f / 256.0f, 128.0), 1u);
}

TEST(SpawnSchedule, CountBeyondThirtyTwoBitsIsCappedAndNotCarriedOver)
{
    double accumulator = 0.25;
    EXPECT_EQ(takeSpawnCount(accumulator, 1e9f, 128.0), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(accumulator, 0.25);
    EXPECT_EQ(takeSpawnCount(accumulator, 100.0f, 128.0), 12800u);
}

TEST(RotateVector, ZeroAndIdentityQuaternionsLeaveTheVector)
{
    const glm::vec3 v{0.0f, 0.3f, 0.3f};
    EXPECT_EQ(rotateVector(glm::quat(0.0f, 0.0f, 0.0f, 0.0f), v), v);
    EXPECT_EQ(rotateVector(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), v), v);
}

TEST(RotateVector, QuarterTurnAboutUpTurnsSidewaysToMinusZ)
{
    const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3{0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(near(rotateVector(quarter, {1.0f, 0.0f, 0.0f}), {0.0f, 0.0f, -1.0f}));
    EXPECT_TRUE(near(rotateVector(quarter, {0.0f, 0.3f, 0.3f}), {0.3f, 0.3f, 0.0f}));
}

TEST(RotateVector, MatchesTheRotationMatrixOfAUnitQuaternion)
{
    const glm::quat q = glm::normalize(glm::quat(0.3f, -0.5f, 0.7f, 0.2f));
    const glm::vec3 v{1.5f, -2.0f, 0.25f};
    EXPECT_TRUE(near(rotateVector(q, v), glm::mat3_cast(q) * v));
}

TEST(TrailVelocity, IsTheMotionReversed)
{
    EXPECT_TRUE(near(trailVelocity({1.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 1.0f}, 0.5f), {-2.0f, 0.0f, 4.0f}));
    EXPECT_TRUE(near(trailVelocity({0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, -2.0f}, 0.25f), {-16.0f, 0.0f, 8.0f}));
}

TEST(TrailVelocity, IsZeroWhenTheStepGivesNoFiniteVelocity)
{
    const glm::vec3 zero{0.0f};
    EXPECT_EQ(trailVelocity({0.0f, 0.0f, 0.0f}, {4.0f, 1.0f, 0.0f}, 0.0f), zero); // first frame: x / 0
    EXPECT_EQ(trailVelocity({4.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}, 0.0f), zero); // 0 / 0
    EXPECT_EQ(trailVelocity({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, std::numeric_limits<float>::quiet_NaN()), zero);
}

} // namespace
