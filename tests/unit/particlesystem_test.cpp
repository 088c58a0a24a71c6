/*
 * Checks the arithmetic behind the particles, without drawing any. Emission is a count that
 * depends on show time alone, and a step starts the indices between the counts at its two ends, so
 * steps that meet in time also meet in index. Rebuilding picks an earlier step from which to run
 * again, far enough back to cover the longest life. The remaining tests cover turning a vector by
 * a quaternion and the velocity a trail gets from its emitter's motion.
 */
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
    // A component that is not a number fails here, because comparisons with it are false.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tolerance)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

struct ScheduleCase {
    std::string name;
    friend void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }
    float dt;
    std::vector<std::uint32_t> spawned;
};

class SpawnSchedule : public ::testing::TestWithParam<ScheduleCase> {};

// Consecutive updates take consecutive emission indices, with no gap and no repeat, and a
// share of a particle owed by one step is started by a later one.
TEST_P(SpawnSchedule, ConsecutiveStepsTakeConsecutiveEmissionIndices)
{
    float since = 0.0f;
    std::uint32_t next = 0;
    for (std::size_t step = 0; step < GetParam().spawned.size(); ++step) {
        const float time = since + GetParam().dt;
        const SpawnRange range = spawnRange(since, time, 128.0, 4096);
        EXPECT_EQ(range.first, next) << "step " << step;
        EXPECT_EQ(range.count, GetParam().spawned[step]) << "step " << step;
        next = range.first + range.count;
        since = time;
    }
}

// At 128 a second, steps of 0.01 s bring the running total to 1.28, 2.56, 3.84 and 5.12. Its whole
// part goes 1, 2, 3, 5, hence 1, 1, 1 and then 2 started. Steps of 0.005 s reach 0.64 and 1.28, so
// the first starts nothing.
INSTANTIATE_TEST_SUITE_P(Particles, SpawnSchedule,
                         ::testing::Values(ScheduleCase{"SixtyFourthOfASecond", 1.0f / 64.0f, {2, 2, 2}},
                                           ScheduleCase{"HundredthOfASecond", 0.01f, {1, 1, 1, 2}},
                                           ScheduleCase{"TwoHundredthOfASecond", 0.005f, {0, 1}},
                                           ScheduleCase{"FirstFrame", 0.0f, {0, 0}}),
                         [](const auto& c) { return c.param.name; });

// What a step starts depends on its times alone, not on where the run began: steps of a
// thirtieth of a second from 95 s and from 100 s start the same particles at 100 s on.
TEST(SpawnSchedule, StepsOfTheSameGridStartTheSameParticlesWhereverTheRunBegan)
{
    const StepGrid grid{0.0, 30.0};
    // Step 3000 of this grid falls on 100 s. A step owes 128 / 30, about 4.27 particles, so each
    // one starts 4 or 5.
    for (std::int64_t k = 3001; k < 3100; ++k) {
        const SpawnRange range = spawnRange(grid.time(k - 1), grid.time(k), 128.0, 4096);
        EXPECT_EQ(range.first, emittedBy(grid.time(k - 1), 128.0)) << "step " << k;
        EXPECT_EQ(range.first + range.count, emittedBy(grid.time(k), 128.0)) << "step " << k;
        EXPECT_GE(range.count, 4u);
        EXPECT_LE(range.count, 5u);
    }
    EXPECT_EQ(emittedBy(100.0f, 128.0), 12800u);
}

TEST(SpawnSchedule, NothingIsStartedBeforeTheShowOrAtATimeThatIsNotANumber)
{
    EXPECT_EQ(emittedBy(-5.0f, 128.0), 0u);
    EXPECT_EQ(emittedBy(0.0f, 128.0), 0u);
    EXPECT_EQ(emittedBy(std::numeric_limits<float>::quiet_NaN(), 128.0), 0u);
    // The second before time 0 counts for nothing: 128 / 64 = 2 particles, not 130.
    const SpawnRange throughZero = spawnRange(-1.0f, 1.0f / 64.0f, 128.0, 4096);
    EXPECT_EQ(throughZero.first, 0u);
    EXPECT_EQ(throughZero.count, 2u) << "only what falls after show time 0";
    EXPECT_EQ(spawnRange(2.0f, 1.0f, 128.0, 4096).count, 0u) << "a step backwards starts nothing";
    EXPECT_EQ(spawnRange(1.0f, std::numeric_limits<float>::quiet_NaN(), 128.0, 4096).count, 0u);
}

TEST(SpawnSchedule, MoreThanTheSystemHoldsStartsOnlyTheNewestAndCountsStopAtThirtyTwoBits)
{
    // 100 s owe 12800 particles but only 4096 fit, so the range starts at 8704 and the older ones
    // are skipped.
    const SpawnRange burst = spawnRange(0.0f, 100.0f, 128.0, 4096);
    EXPECT_EQ(burst.first, 12800u - 4096u);
    EXPECT_EQ(burst.count, 4096u);
    EXPECT_EQ(emittedBy(1e9f, 128.0), std::numeric_limits<std::uint32_t>::max());
    // Both ends have stopped at the largest 32-bit count, so their difference is 0.
    const SpawnRange beyond = spawnRange(1e9f, 2e9f, 128.0, 4096);
    EXPECT_EQ(beyond.count, 0u) << "no index beyond 32 bits is handed out";
}

struct RebuildCase {
    std::string name;
    friend void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }
    StepGrid grid;
    std::int64_t step;
    std::int64_t start;
};

class RebuildStart : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(RebuildStart, CoversTheLongestLifeAndAStepButNeverGoesBeforeTheShow)
{
    const RebuildCase& c = GetParam();
    const std::int64_t start = rebuildStart(c.grid, c.step);
    EXPECT_EQ(start, c.start);
    EXPECT_GE(c.grid.time(start), 0.0f);
    const double covered = static_cast<double>(c.step - start) / c.grid.rate;
    // A start is right for one of two reasons: it reaches back further than the longest life, or
    // one step earlier would lie before show time 0.
    EXPECT_TRUE(covered > longestParticleLife || c.grid.time(start - 1) < 0.0f) << covered << " s";
}

INSTANTIATE_TEST_SUITE_P(Particles, RebuildStart,
                         ::testing::Values(RebuildCase{"MidShowAtThirtyASecond", {0.0, 30.0}, 3000, 3000 - 106},
                                           RebuildCase{"MidShowAtTwentyFiveASecond", {0.0, 25.0}, 2500, 2500 - 89},
                                           RebuildCase{"ShowStart", {0.0, 30.0}, 0, 0},
                                           RebuildCase{"WithinTheFirstLifetime", {0.0, 30.0}, 60, 0},
                                           RebuildCase{"GridThroughASeekTarget", {100.25, 30.0}, 0, -106},
                                           RebuildCase{"SeekTargetNearTheStart", {1.01, 30.0}, 0, -30}),
                         [](const auto& c) { return c.param.name; });

TEST(RotateVector, ZeroAndIdentityQuaternionsLeaveTheVector)
{
    const glm::vec3 v{0.0f, 0.3f, 0.3f};
    // The zero quaternion is no rotation, yet it must return the vector unchanged rather than zero
    // or not a number. glm::quat takes w first, so the next line is the identity.
    EXPECT_EQ(rotateVector(glm::quat(0.0f, 0.0f, 0.0f, 0.0f), v), v);
    EXPECT_EQ(rotateVector(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), v), v);
}

TEST(RotateVector, QuarterTurnAboutUpTurnsSidewaysToMinusZ)
{
    const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3{0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(near(rotateVector(quarter, {1.0f, 0.0f, 0.0f}), {0.0f, 0.0f, -1.0f}));
    // Height is kept while z turns into x.
    EXPECT_TRUE(near(rotateVector(quarter, {0.0f, 0.3f, 0.3f}), {0.3f, 0.3f, 0.0f}));
}

TEST(RotateVector, MatchesTheRotationMatrixOfAUnitQuaternion)
{
    // Normalised because its squared length is 0.87, and a matrix made from it as it stands would
    // not be a pure rotation.
    const glm::quat q = glm::normalize(glm::quat(0.3f, -0.5f, 0.7f, 0.2f));
    const glm::vec3 v{1.5f, -2.0f, 0.25f};
    EXPECT_TRUE(near(rotateVector(q, v), glm::mat3_cast(q) * v));
}

TEST(TrailVelocity, IsTheMotionReversed)
{
    // First position less second, divided by the time: (-1, 0, 2) / 0.5 = (-2, 0, 4).
    EXPECT_TRUE(near(trailVelocity({1.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 1.0f}, 0.5f), {-2.0f, 0.0f, 4.0f}));
    EXPECT_TRUE(near(trailVelocity({0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, -2.0f}, 0.25f), {-16.0f, 0.0f, 8.0f}));
}

TEST(TrailVelocity, IsZeroWhenTheStepGivesNoFiniteVelocity)
{
    const glm::vec3 zero{0.0f};
    // A step of no time would give an infinite velocity here and an undefined one below; both
    // become zero, as does a time that is not a number.
    EXPECT_EQ(trailVelocity({0.0f, 0.0f, 0.0f}, {4.0f, 1.0f, 0.0f}, 0.0f), zero); // first frame: x / 0
    EXPECT_EQ(trailVelocity({4.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}, 0.0f), zero); // 0 / 0
    EXPECT_EQ(trailVelocity({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, std::numeric_limits<float>::quiet_NaN()), zero);
}

} // namespace
