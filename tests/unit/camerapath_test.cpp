/*
 * Checks the lines that show a camera track: a rectangle for each key and a path between keys.
 * framedRectangle is tested against a real OrthoCameraAnimated, by projecting its corners through
 * the camera's own matrices. cameraPathLines returns one flat list of vertices, two for each line,
 * in which only the colour tells frames, selected frames and path apart. The tests therefore
 * filter by colour first and then count and follow the pairs.
 */
#include "draw/camerapath.h"
#include "scene/orthocameraanimated.h"
#include "script/animationscript.h"

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr ViewBounds ShowBounds{-0.8f, 0.8f, -0.45f, 0.45f};

// Fills in both the angles and the quaternion from the same degrees, so the pose agrees with
// itself whichever of the two a reader uses.
Keyframe key(glm::vec3 position, glm::vec3 degrees, float size)
{
    Keyframe pose;
    pose.position = position;
    pose.angles = glm::radians(degrees);
    pose.rotation = quaternionFromEuler(glm::radians(degrees));
    pose.scale = size;
    return pose;
}

// The rectangle is what the camera at the key sees: its corners land on the corners of the
// camera's own picture, whatever way it looks.
TEST(CameraPath, TheFramedRectangleIsTheCornersOfTheCamerasPicture)
{
    struct Case {
        const char* name;
        Keyframe pose;
    };
    // A scale of 0 must still frame a real rectangle, since its corners have to land on four
    // different points.
    const Case cases[] = {
        {"along +z", key({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 10.0f)},
        {"down on the village", key({-30.0f, 40.0f, 5.5f}, {60.0f, -90.0f, 0.0f}, 60.0f)},
        {"turned and tilted", key({5.0f, 1.0f, -8.0f}, {-20.0f, 135.0f, 0.0f}, 2.5f)},
        {"no widening", key({0.0f, 0.0f, 0.0f}, {10.0f, 30.0f, 0.0f}, 0.0f)},
    };
    // The corners of clip space, counter-clockwise from the bottom left. framedRectangle has to
    // return its corners in this same order.
    const glm::vec2 expected[] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrthoCameraAnimated camera({0.0f, 0.0f, 0.0f}, ShowBounds, 0.1f, 100.0f, 1.0f);
        // Must come before the matrices are read, as the camera is constructed with another pose.
        camera.applyKeyframe(c.pose, true);
        const glm::mat4 viewProjection = camera._projection * camera._view;
        const std::array<glm::vec3, 4> corners = framedRectangle(c.pose, ShowBounds);
        for (std::size_t i = 0; i < 4; ++i) {
            const glm::vec4 clip = viewProjection * glm::vec4(corners[i], 1.0f);
            // Only x and y are compared, so the test leaves open how far in front of the camera
            // the rectangle lies.
            EXPECT_NEAR(clip.x / clip.w, expected[i].x, 1e-4f) << "corner " << i;
            EXPECT_NEAR(clip.y / clip.w, expected[i].y, 1e-4f) << "corner " << i;
        }
    }
}

// Keeps the order of the list, so the two ends of each line stay next to each other as long as
// both have the same colour.
std::vector<PathVertex> ofColour(const std::vector<PathVertex>& lines, std::uint32_t colour)
{
    std::vector<PathVertex> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [colour](const PathVertex& v) { return v.colour == colour; });
    return found;
}

// Three keys, then the path between them for each kind of move: it runs through the track's
// own samples and ends on the keys; a step's jump has no line.
TEST(CameraPath, ThePathFollowsEachMoveAsTheShowSamplesIt)
{
    struct Case {
        const char* name;
        Interpolation first;
        Interpolation second;
        // How many of the two moves are drawn as a line; a step counts for none.
        std::size_t pathMoves;
    };
    const Case cases[] = {
        {"unsaid (eased)", Interpolation::Unsaid, Interpolation::Unsaid, 2},
        {"linear", Interpolation::Linear, Interpolation::Linear, 2},
        {"smooth", Interpolation::Smooth, Interpolation::Smooth, 2},
        {"a step, then smooth", Interpolation::Step, Interpolation::Smooth, 1},
        {"two steps", Interpolation::Step, Interpolation::Step, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationTrack track;
        track.times = {0.0f, 2.0f, 5.0f};
        track.keys = {key({0.0f, 10.0f, 0.0f}, {90.0f, 0.0f, 0.0f}, 20.0f),
                      key({10.0f, 12.0f, 0.0f}, {90.0f, 0.0f, 0.0f}, 20.0f),
                      key({10.0f, 10.0f, 30.0f}, {90.0f, 0.0f, 0.0f}, 20.0f)};
        // Entry i describes the move from key i to key i + 1, so the last entry has no move to
        // describe.
        track.moves = {c.first, c.second, Interpolation::Unsaid};
        const std::vector<PathVertex> lines = cameraPathLines(track, ShowBounds, {});
        EXPECT_EQ(ofColour(lines, FrameColour).size(), 3u * 4u * 2u) << "a rectangle for each key";
        EXPECT_TRUE(ofColour(lines, SelectedFrameColour).empty());
        const std::vector<PathVertex> path = ofColour(lines, PathColour);
        // Asserted, since the loop below takes its indices from this size.
        ASSERT_EQ(path.size(), c.pathMoves * PiecesPerMove * 2u);
        // Each piece starts where the last ended, on the track's own sample at its time.
        for (std::size_t piece = 0; piece < path.size() / 2; ++piece) {
            // When the first move is a step, every piece drawn belongs to the second move. With
            // two steps there are no pieces, and the loop does not run.
            const std::size_t move = c.first == Interpolation::Step ? 1 : piece / PiecesPerMove;
            const float from = track.times[move];
            const float to = track.times[move + 1];
            // The fraction of the move at which this piece ends. It reaches exactly 1 on the last
            // piece, so the path closes on the next key. Halfway through the second move the time
            // sampled is 2 + 3 * 0.5 = 3.5 s.
            const auto end = static_cast<float>(piece % PiecesPerMove + 1) / PiecesPerMove;
            const glm::vec3 sampled = track.sample(from + (to - from) * end, true)->position;
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(path[2 * piece + 1].position[axis], sampled[axis], 1e-4f) << "piece " << piece;
            }
            if (piece % PiecesPerMove == 0) {
                EXPECT_EQ(path[2 * piece].position, track.keys[move].position) << "a move starts on its key";
            } else {
                // Index 2 * piece - 1 is the end of the piece before. It is compared exactly,
                // because even a tiny difference would be a gap in the line.
                EXPECT_EQ(path[2 * piece].position, path[2 * piece - 1].position) << "the path is unbroken";
            }
        }
    }
}

TEST(CameraPath, SelectedKeysAreCrossedInTheirOwnColour)
{
    AnimationTrack track;
    track.times = {0.0f, 1.0f, 2.0f};
    track.keys = {key({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 4.0f), key({5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 4.0f),
                  key({9.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 4.0f)};
    // Holds indices into the track's keys, not times.
    const std::vector<std::size_t> selected{1};
    const std::vector<PathVertex> lines = cameraPathLines(track, ShowBounds, selected);
    const std::vector<PathVertex> chosen = ofColour(lines, SelectedFrameColour);
    ASSERT_EQ(chosen.size(), 6u * 2u) << "four sides and two diagonals";
    const std::array<glm::vec3, 4> corners = framedRectangle(track.keys[1], ShowBounds);
    for (const PathVertex& end : chosen) {
        // An exact comparison: the diagonals too must run between the very corners that
        // framedRectangle returns.
        EXPECT_TRUE(std::find(corners.begin(), corners.end(), end.position) != corners.end());
    }
    // Only the two keys not selected are left in the plain colour, so the selected frame is not
    // drawn a second time beneath its own.
    EXPECT_EQ(ofColour(lines, FrameColour).size(), 2u * 4u * 2u);
}

} // namespace
