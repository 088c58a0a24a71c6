/*
 * Checks what an AnimationTrack gives between, on and outside its keys. The helpers key(), track()
 * and run() build tracks from the parallel lists times, keys and moves, where moves may stay
 * empty. Table tests compare sample() with interpolateKeyframes at a known fraction, so they check
 * which keys are picked and how far along the blend is, not the blend itself. Runs of smooth keys
 * have no such simple fraction; they are judged by speed, bounds and direction, measured from
 * closely spaced samples.
 */
#include "scene/animationtrack.h"
#include "scenetesting.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Position, scale and angles all depend on x, and the three position components differ, so a wrong
// key or a swapped component shows up.
Keyframe key(float x, float turn)
{
    Keyframe k;
    k.position = {x, 2.0f * x, -x};
    k.scale = 1.0f + x;
    k.rotation = glm::angleAxis(turn, glm::vec3(0, 0, 1));
    k.angles = {x, x, x}; // distinct from the angles any blend derives
    return k;
}

// Key i lies at x = 10 * (i + 1) and is turned by 0.4 * i about z: 10, 20, 30 and 0, 0.4, 0.8. The
// moves list stays empty, so the eased argument alone decides the curve.
AnimationTrack track(std::vector<float> times)
{
    AnimationTrack result;
    for (std::size_t i = 0; i < times.size(); ++i) {
        result.keys.push_back(key(10.0f * static_cast<float>(i + 1), 0.4f * static_cast<float>(i)));
    }
    // Moved only after the loop, which still reads its size and indices.
    result.times = std::move(times);
    return result;
}

struct SampleCase {
    std::string name;
    friend void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }
    // In ascending order; two keys may share a time.
    std::vector<float> times;
    float t;
    bool eased;
    int from; // key index; equal to `to` for an unchanged key
    int to;
    // The fraction after easing, and ignored when from equals to.
    float f;
};

class Sample : public ::testing::TestWithParam<SampleCase> {};

// A sample on a key or outside the track must return that key exactly, with its stored angles. A
// blend is compared within tolerances.
TEST_P(Sample, GivesTheKeyOrTheBlendOfItsNeighbours)
{
    const SampleCase& c = GetParam();
    const AnimationTrack tr = track(c.times);
    const std::optional<Keyframe> result = tr.sample(c.t, c.eased);
    // Stops here if there is no value, since the lines below dereference the result.
    ASSERT_TRUE(result.has_value());
    if (c.from == c.to) {
        EXPECT_EQ(*result, tr.keys[c.from]);
        return;
    }
    const Keyframe expected = interpolateKeyframes(tr.keys[c.from], tr.keys[c.to], c.f);
    EXPECT_TRUE(vectorsNear(result->position, expected.position, 1e-4f));
    EXPECT_NEAR(result->scale, expected.scale, 1e-5f);
    EXPECT_TRUE(sameOrientation(result->rotation, expected.rotation));
    EXPECT_TRUE(vectorsNear(result->angles, expected.angles));
}

// The cosine ease at a quarter of the way: cos(pi / 4) is 0.707, and 0.5 - 0.354 leaves 0.146.
const float quarterEased = 0.5f - std::cos(glm::pi<float>() / 4) * 0.5f; // about 0.146

// UnevenGaps shows that the fraction counts within its gap: (2 - 1) / (5 - 1) = 0.25. Two keys at
// the same time make a cut: before it the blend runs towards the first of them, and from that time
// on it starts at the last. Outside its times a track holds the nearest end key, even with a
// single key.
INSTANTIATE_TEST_SUITE_P(
    AnimationTrack, Sample,
    ::testing::Values(SampleCase{"AtFirstKey", {0, 1, 2}, 0.0f, false, 0, 0, 0},
                      SampleCase{"AtMiddleKey", {0, 1, 2}, 1.0f, false, 1, 1, 0},
                      SampleCase{"AtMiddleKeyEased", {0, 1, 2}, 1.0f, true, 1, 1, 0},
                      SampleCase{"AtLastKey", {0, 1, 2}, 2.0f, false, 2, 2, 0},
                      SampleCase{"BeforeTheFirst", {0, 1, 2}, -0.5f, false, 0, 0, 0},
                      SampleCase{"AfterTheLast", {0, 1, 2}, 2.5f, true, 2, 2, 0},
                      SampleCase{"Halfway", {0, 1, 2}, 0.5f, false, 0, 1, 0.5f},
                      SampleCase{"QuarterIntoSecondGap", {0, 1, 2}, 1.25f, false, 1, 2, 0.25f},
                      SampleCase{"UnevenGaps", {0, 1, 5}, 2.0f, false, 1, 2, 0.25f},
                      SampleCase{"QuarterEased", {0, 1, 2}, 0.25f, true, 0, 1, quarterEased},
                      SampleCase{"HalfwayEased", {0, 1, 2}, 1.5f, true, 1, 2, 0.5f},
                      SampleCase{"SharedTimeGivesTheLastOfThem", {0, 1, 1, 2}, 1.0f, false, 2, 2, 0},
                      SampleCase{"BeforeSharedTime", {0, 1, 1, 2}, 0.5f, false, 0, 1, 0.5f},
                      SampleCase{"AfterSharedTime", {0, 1, 1, 2}, 1.5f, false, 2, 3, 0.5f},
                      SampleCase{"SingleKeyBefore", {3}, -10.0f, true, 0, 0, 0},
                      SampleCase{"SingleKeyAt", {3}, 3.0f, false, 0, 0, 0},
                      SampleCase{"SingleKeyAfter", {3}, 10.0f, false, 0, 0, 0}),
    [](const auto& testCase) { return testCase.param.name; });

// No keys means no value, not a default keyframe, so callers have to test the result before using
// it.
TEST(AnimationTrack, EmptyTrackSamplesToNothing)
{
    const AnimationTrack empty;
    EXPECT_FALSE(empty.sample(0.0f, false).has_value());
    EXPECT_FALSE(empty.sample(1.0f, true).has_value());
    EXPECT_FALSE(empty.sampleMatrix(0.0f).has_value());
}

// q and -q are the same orientation. Blending their components without flipping one sign would
// meet at zero halfway, which is no rotation at all.
TEST(AnimationTrack, HalfwayBetweenOppositeSignsKeepsTheOrientation)
{
    const glm::quat q = glm::angleAxis(2.0f, glm::normalize(glm::vec3(1, -1, 0.5f)));
    AnimationTrack tr;
    tr.times = {0.0f, 1.0f};
    tr.keys = {Keyframe{{}, {}, 1.0f, q}, Keyframe{{}, {}, 1.0f, -q}};
    EXPECT_TRUE(sameOrientation(tr.sample(0.5f, false)->rotation, q));
    EXPECT_TRUE(sameOrientation(tr.sample(0.5f, true)->rotation, q));
}

// The angles of 5 and the scale of 7 must leave no trace: the matrix is built from position and
// quaternion alone. Time 4 lies past the only key, which is held.
TEST(AnimationTrack, SampleMatrixTranslatesAndIgnoresScale)
{
    AnimationTrack tr;
    tr.times = {0.0f};
    tr.keys = {Keyframe{{1, 2, 3}, {5, 5, 5}, 7.0f, glm::quat(1, 0, 0, 0)}};
    EXPECT_TRUE(matricesNear(*tr.sampleMatrix(4.0f), glm::translate(glm::mat4(1.0f), {1, 2, 3}), 0.0f));
}

// The order matters for any point away from the origin, so both checks follow the point (1, 0, 0).
TEST(AnimationTrack, SampleMatrixRotatesBeforeItTranslates)
{
    AnimationTrack tr;
    tr.times = {0.0f, 2.0f};
    const glm::quat quarterAboutZ = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1));
    tr.keys = {Keyframe{{0, 0, 0}, {}, 1.0f, glm::quat(1, 0, 0, 0)}, Keyframe{{2, 0, 0}, {}, 1.0f, quarterAboutZ}};

    const glm::mat4 end = *tr.sampleMatrix(2.0f);
    // The quarter turn takes the point to (0, 1, 0), and the shift by 2 then gives (2, 1, 0).
    // Shifting first would give (3, 0, 0), turned to (0, 3, 0).
    EXPECT_TRUE(vectorsNear(glm::vec3(end * glm::vec4(1, 0, 0, 1)), {2, 1, 0}));

    const glm::mat4 middle = *tr.sampleMatrix(1.0f); // uneased: half the turn, half the way
    // Sine and cosine of 45 degrees. The half turned point (h, h, 0) is then shifted by 1 along x.
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(vectorsNear(glm::vec3(middle * glm::vec4(1, 0, 0, 1)), {1 + h, h, 0}));
}

// Keys along x (and turning about z, and growing) at uneven times and uneven steps, so
// that a run's rates differ from move to move.
AnimationTrack run(std::vector<Interpolation> moves)
{
    // With the x values below, the average speeds of the four gaps are 2, 0.5, 4 and 1.6.
    AnimationTrack tr;
    tr.times = {0.0f, 1.0f, 3.0f, 3.5f, 6.0f};
    const float xs[] = {0.0f, 2.0f, 3.0f, 5.0f, 9.0f};
    for (std::size_t i = 0; i < tr.times.size(); ++i) {
        // The whole turn is 0.3 * 9 = 2.7 radians. That is less than half a circle, so the shorter
        // arc between any two of these keys is also the way the run turns.
        const glm::quat rotation = glm::angleAxis(0.3f * xs[i], glm::vec3(0, 0, 1));
        tr.keys.push_back(Keyframe{{xs[i], 0.5f * xs[i], 0.0f}, eulerAngles(rotation), 1.0f + xs[i], rotation});
    }
    // One entry for each key, so callers pass five.
    tr.moves = std::move(moves);
    return tr;
}

struct MoveCase {
    std::string name;
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
    Interpolation kind;
    bool eased;
    // Stays below 1: at the full fraction the sample would be key 2 itself.
    float fraction; // of the way from key 1 to key 2
    float expected; // fraction of the blend
};

class Moves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Moves, BlendTheMoveAsItsKeySays)
{
    const MoveCase& c = GetParam();
    // The keys around the move do not say how they move, so a smooth move is a run of its own.
    AnimationTrack tr = run(std::vector<Interpolation>(5, Interpolation::Unsaid));
    // A move belongs to the key at its start, so entry 1 rules the gap between keys 1 and 2.
    tr.moves[1] = c.kind;
    // Key 1 is at 1 second and key 2 at 3, so a fraction of 0.25 is sampled at 1.5 seconds.
    const float t = 1.0f + 2.0f * c.fraction;
    const Keyframe expected = interpolateKeyframes(tr.keys[1], tr.keys[2], c.expected);
    const Keyframe result = *tr.sample(t, c.eased);
    EXPECT_TRUE(vectorsNear(result.position, expected.position, 1e-5f));
    EXPECT_NEAR(result.scale, expected.scale, 1e-5f);
    EXPECT_TRUE(sameOrientation(result.rotation, expected.rotation));
    EXPECT_TRUE(vectorsNear(result.angles, expected.angles, 1e-5f));
}

const float smoothQuarter = 3.0f / 16.0f - 2.0f / 64.0f; // 3f² − 2f³ at a quarter

// Only Unsaid follows the eased flag; a key that names its move overrides the track. A smooth move
// on its own starts and ends at rest, which gives 3f² − 2f³: about 0.156 at a quarter and, by
// symmetry, 0.844 at three quarters.
INSTANTIATE_TEST_SUITE_P(
    AnimationTrack, Moves,
    ::testing::Values(MoveCase{"LinearQuarter", Interpolation::Linear, false, 0.25f, 0.25f},
                      MoveCase{"LinearIsLinearOnAnEasedTrack", Interpolation::Linear, true, 0.25f, 0.25f},
                      MoveCase{"UnsaidQuarter", Interpolation::Unsaid, false, 0.25f, 0.25f},
                      MoveCase{"UnsaidEasedQuarter", Interpolation::Unsaid, true, 0.25f, quarterEased},
                      MoveCase{"StepHoldsAtAQuarter", Interpolation::Step, false, 0.25f, 0.0f},
                      MoveCase{"StepHoldsToTheEnd", Interpolation::Step, true, 0.999f, 0.0f},
                      MoveCase{"SmoothQuarter", Interpolation::Smooth, false, 0.25f, smoothQuarter},
                      MoveCase{"SmoothHalfway", Interpolation::Smooth, true, 0.5f, 0.5f},
                      MoveCase{"SmoothThreeQuarters", Interpolation::Smooth, false, 0.75f, 1.0f - smoothQuarter}),
    [](const auto& testCase) { return testCase.param.name; });

// Just before 3 seconds the sample is still key 1, unblended, and exactly at 3 it is key 2. Both
// compare exactly, since a step does no arithmetic on its key.
TEST(AnimationTrack, AStepJumpsToTheNextKeyOnItsTime)
{
    AnimationTrack tr = run(
        {Interpolation::Step, Interpolation::Step, Interpolation::Step, Interpolation::Step, Interpolation::Step});
    EXPECT_EQ(*tr.sample(2.9999f, false), tr.keys[1]);
    EXPECT_EQ(*tr.sample(3.0f, false), tr.keys[2]);
}

// Velocities of position, scale and turning at time t, from samples on one side of it only
// (after it for h > 0, before it for h < 0), to second order in h.
struct Velocities {
    glm::vec3 position;
    float scale;
    float turn;
};

// All three samples must lie within one gap, because the formula assumes a single smooth curve.
// With h = 0.002 they span 0.004 seconds, and the shortest gap of run() is 0.5.
Velocities velocity(const AnimationTrack& tr, float t, float h)
{
    const Keyframe k0 = *tr.sample(t, false);
    const Keyframe k1 = *tr.sample(t + h, false);
    const Keyframe k2 = *tr.sample(t + 2.0f * h, false);
    // The one-sided difference, exact for curves up to second degree. For v = t² at t = 0 it gives
    // (4h² - 4h²) / 2h = 0, where a plain (v1 - v0) / h would give h.
    const auto rate = [h](auto v0, auto v1, auto v2) { return (-3.0f * v0 + 4.0f * v1 - v2) / (2.0f * h); };
    // The keys of run() turn one way only, so the angle from k0 tells how far along.
    const float sign = h > 0.0f ? 1.0f : -1.0f;
    // turnAngle is given a sign here, as rotations sampled before t lie behind k0. Divided by a
    // negative h they then yield a positive rate, comparable with the one measured after t.
    return {rate(k0.position, k1.position, k2.position), rate(k0.scale, k1.scale, k2.scale),
            rate(0.0f, sign * turnAngle(k0.rotation, k1.rotation), sign * turnAngle(k0.rotation, k2.rotation))};
}

// Speed is measured on both sides of each inner key, and the two must agree in position, scale and
// turning.
TEST(AnimationTrack, SpeedIsContinuousThroughARunOfSmoothKeysAndZeroAtItsEnds)
{
    const auto smooth = Interpolation::Smooth;
    const AnimationTrack tr = run({smooth, smooth, smooth, smooth, smooth});
    const float h = 2e-3f;
    for (const float at : {1.0f, 3.0f, 3.5f}) {
        const Velocities before = velocity(tr, at, -h);
        const Velocities after = velocity(tr, at, h);
        // The keys go one way along x, so the run passes them moving.
        EXPECT_GT(after.position.x, 0.5f) << at;
        EXPECT_TRUE(vectorsNear(before.position, after.position, 0.01f)) << "position at " << at;
        EXPECT_NEAR(before.scale, after.scale, 0.01f) << "scale at " << at;
        EXPECT_NEAR(before.turn, after.turn, 0.01f) << "turning at " << at;
    }
    for (const float end : {0.0f, 6.0f}) {
        // Measured from inside the run only. Beyond its ends the track holds the end key, so
        // samples there would give zero speed whatever the curve does.
        const Velocities inside = velocity(tr, end, end == 0.0f ? h : -h);
        EXPECT_TRUE(vectorsNear(inside.position, glm::vec3(0.0f), 0.01f)) << end;
        EXPECT_NEAR(inside.scale, 0.0f, 0.01f) << end;
        EXPECT_NEAR(inside.turn, 0.0f, 0.01f) << end;
    }
}

TEST(AnimationTrack, LinearMovesJumpInSpeedAtTheirKeys)
{
    // The same keys, linear: the check above tells the two apart.
    const AnimationTrack tr = run({Interpolation::Linear, Interpolation::Linear, Interpolation::Linear,
                                   Interpolation::Linear, Interpolation::Linear});
    const float h = 2e-3f;
    // Before key 1 the speed along x is 2 / 1 = 2, and after it 1 / 2 = 0.5. The jump of 1.5 is
    // well above the 0.01 allowed for smooth runs.
    EXPECT_GT(std::abs(velocity(tr, 1.0f, -h).position.x - velocity(tr, 1.0f, h).position.x), 1.0f);
}

// A curve through keys can swing past them if its speed at a key is too high. Here the keys hold
// at 4 for a second, creep to 4.1 and fall back to 0. Any speed left at either end of the flat
// stretch, or at the turning point of 4.1, would carry x beyond its neighbours.
TEST(AnimationTrack, ASmoothRunStopsWhereAKeyStandsStillAndNeverOvershoots)
{
    AnimationTrack tr;
    tr.times = {0.0f, 1.0f, 2.0f, 4.0f, 5.0f};
    const float xs[] = {0.0f, 4.0f, 4.0f, 4.1f, 0.0f};
    for (const float x : xs) {
        tr.keys.push_back(Keyframe{{x, 0.0f, 0.0f}, {}, 1.0f, glm::quat(1, 0, 0, 0)});
    }
    tr.moves.assign(5, Interpolation::Smooth);
    for (float t = 0.0f; t <= 5.0f; t += 0.01f) {
        const float x = tr.sample(t, false)->position.x;
        // The bounds are the smallest and largest key values; the 1e-5 allows only for rounding.
        EXPECT_GE(x, -1e-5f) << t;
        EXPECT_LE(x, 4.1f + 1e-5f) << t;
        if (t > 1.0f && t < 2.0f) {
            EXPECT_NEAR(x, 4.0f, 1e-5f) << "holds between two equal keys at " << t;
        }
    }
}

// The turns between keys are 1 and 2 radians, so the pace has to change at the middle key without
// stopping there. The total of 3 stays below pi, so the angle from the first key keeps growing
// through the whole run.
TEST(AnimationTrack, TurningFollowsTheShorterArcAtASmoothPace)
{
    AnimationTrack tr;
    tr.times = {0.0f, 1.0f, 2.0f};
    const glm::vec3 z(0, 0, 1);
    // Written the long way round (-q), the second key still turns by a quarter.
    tr.keys = {Keyframe{{}, {}, 1.0f, glm::angleAxis(0.0f, z)}, Keyframe{{}, {}, 1.0f, -glm::angleAxis(1.0f, z)},
               Keyframe{{}, {}, 1.0f, glm::angleAxis(3.0f, z)}};
    tr.moves.assign(3, Interpolation::Smooth);
    float last = 0.0f;
    // Starts just after the first key and stops short of the last, because the run is at rest at
    // both ends.
    for (float t = 0.05f; t < 2.0f; t += 0.05f) {
        const glm::quat q = tr.sample(t, false)->rotation;
        const float angle = turnAngle(tr.keys[0].rotation, q);
        // Rebuilds the rotation from its angle about z. This fails if the path leaves that axis or
        // turns the other way.
        EXPECT_TRUE(sameOrientation(q, glm::angleAxis(angle, z), 1e-4f)) << t;
        EXPECT_GT(angle, last) << "the turning never stops or goes back inside the run, at " << t;
        last = angle;
    }
}

} // namespace
