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

Keyframe key(float x, float turn)
{
    Keyframe k;
    k.position = {x, 2.0f * x, -x};
    k.scale = 1.0f + x;
    k.rotation = glm::angleAxis(turn, glm::vec3(0, 0, 1));
    k.angles = {x, x, x}; // distinct from the angles any blend derives
    return k;
}

AnimationTrack track(std::vector<float> times)
{
    AnimationTrack result;
    for (std::size_t i = 0; i < times.size(); ++i) {
        result.keys.push_back(key(10.0f * static_cast<float>(i + 1), 0.4f * static_cast<float>(i)));
    }
    result.times = std::move(times);
    return result;
}

struct SampleCase {
    std::string name;
    friend void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }
    std::vector<float> times;
    float t;
    bool eased;
    int from; // key index; equal to `to` for an unchanged key
    int to;
    float f;
};

class Sample : public ::testing::TestWithParam<SampleCase> {};

TEST_P(Sample, GivesTheKeyOrTheBlendOfItsNeighbours)
{
    const SampleCase& c = GetParam();
    const AnimationTrack tr = track(c.times);
    const std::optional<Keyframe> result = tr.sample(c.t, c.eased);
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

const float quarterEased = 0.5f - std::cos(glm::pi<float>() / 4) * 0.5f; // about 0.146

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

TEST(AnimationTrack, EmptyTrackSamplesToNothing)
{
    const AnimationTrack empty;
    EXPECT_FALSE(empty.sample(0.0f, false).has_value());
    EXPECT_FALSE(empty.sample(1.0f, true).has_value());
    EXPECT_FALSE(empty.sampleMatrix(0.0f).has_value());
}

TEST(AnimationTrack, HalfwayBetweenOppositeSignsKeepsTheOrientation)
{
    const glm::quat q = glm::angleAxis(2.0f, glm::normalize(glm::vec3(1, -1, 0.5f)));
    AnimationTrack tr;
    tr.times = {0.0f, 1.0f};
    tr.keys = {Keyframe{{}, {}, 1.0f, q}, Keyframe{{}, {}, 1.0f, -q}};
    EXPECT_TRUE(sameOrientation(tr.sample(0.5f, false)->rotation, q));
    EXPECT_TRUE(sameOrientation(tr.sample(0.5f, true)->rotation, q));
}

TEST(AnimationTrack, SampleMatrixTranslatesAndIgnoresScale)
{
    AnimationTrack tr;
    tr.times = {0.0f};
    tr.keys = {Keyframe{{1, 2, 3}, {5, 5, 5}, 7.0f, glm::quat(1, 0, 0, 0)}};
    EXPECT_TRUE(matricesNear(*tr.sampleMatrix(4.0f), glm::translate(glm::mat4(1.0f), {1, 2, 3}), 0.0f));
}

TEST(AnimationTrack, SampleMatrixRotatesBeforeItTranslates)
{
    AnimationTrack tr;
    tr.times = {0.0f, 2.0f};
    const glm::quat quarterAboutZ = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1));
    tr.keys = {Keyframe{{0, 0, 0}, {}, 1.0f, glm::quat(1, 0, 0, 0)}, Keyframe{{2, 0, 0}, {}, 1.0f, quarterAboutZ}};

    const glm::mat4 end = *tr.sampleMatrix(2.0f);
    EXPECT_TRUE(vectorsNear(glm::vec3(end * glm::vec4(1, 0, 0, 1)), {2, 1, 0}));

    const glm::mat4 middle = *tr.sampleMatrix(1.0f); // uneased: half the turn, half the way
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(vectorsNear(glm::vec3(middle * glm::vec4(1, 0, 0, 1)), {1 + h, h, 0}));
}

} // namespace
