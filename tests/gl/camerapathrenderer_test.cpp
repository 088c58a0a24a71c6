#include "draw/camerapathrenderer.h"

#include "gl/offscreen.h"
#include "support/glcontext.h"
#include "support/workingdirectory.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int Size = 64;
constexpr ViewBounds ShowBounds{-0.8f, 0.8f, -0.45f, 0.45f};

// Looks down -z at the square from -10 to 10 in x and y.
const glm::mat4 FromTheFront
    = glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, 0.1f, 100.0f)
      * glm::lookAt(glm::vec3(0.0f, 0.0f, 10.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));

// Two keys at x = -5 and x = 5 looking along +z, so their rectangles face the viewer: 2.6 wide
// and 1.4625 high at view size 1.
AnimationTrack twoKeys(Interpolation move)
{
    AnimationTrack track;
    track.times = {0.0f, 1.0f};
    for (const float x : {-5.0f, 5.0f}) {
        Keyframe key;
        key.position = {x, 0.0f, 0.0f};
        key.scale = 1.0f;
        track.keys.push_back(key);
    }
    track.moves = {move, Interpolation::Unsaid};
    return track;
}

// Whether a pixel of `colour` lies within a pixel of where the point (x, y) of the plane z = 0
// is drawn.
bool drawnNear(const std::vector<unsigned char>& pixels, float x, float y, std::uint32_t colour)
{
    const int column = static_cast<int>((x + 10.0f) / 20.0f * Size);
    const int row = static_cast<int>((y + 10.0f) / 20.0f * Size);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int c = column + dx;
            const int r = row + dy;
            if (c < 0 || r < 0 || c >= Size || r >= Size) {
                continue;
            }
            const auto at = static_cast<std::size_t>((r * Size + c) * 4);
            const std::uint32_t seen = pixels[at] | (std::uint32_t{pixels[at + 1]} << 8)
                                       | (std::uint32_t{pixels[at + 2]} << 16) | (std::uint32_t{pixels[at + 3]} << 24);
            if (seen == colour) {
                return true;
            }
        }
    }
    return false;
}

class CameraPathRendererTest : public GLTest {
protected:
    WorkingDirectory inRepository{repositoryRoot()};
};

TEST_F(CameraPathRendererTest, DrawsTheFramesAndThePathWhereTheyAreAndNothingElse)
{
    CameraPathRenderer path;
    ASSERT_TRUE(path.built());
    const Offscreen target(Size, Size);
    glEnable(GL_DEPTH_TEST);
    path.show(twoKeys(Interpolation::Linear), 1, ShowBounds, {1});
    path.draw(FromTheFront);
    const std::vector<unsigned char> pixels = readPixels(Size, Size);

    struct Place {
        const char* what;
        float x;
        float y;
        std::uint32_t colour;
    };
    const Place places[] = {
        {"the path halfway", 0.0f, 0.0f, PathColour},
        {"the first key's top side", -5.0f, 0.73f, FrameColour},
        {"the first key's left side", -6.3f, 0.0f, FrameColour},
        {"the selected key's top side", 5.0f, 0.73f, SelectedFrameColour},
        {"the selected key's diagonal", 5.0f + 0.65f, 0.365f, SelectedFrameColour},
    };
    for (const Place& place : places) {
        EXPECT_TRUE(drawnNear(pixels, place.x, place.y, place.colour)) << place.what;
    }
    const int lit
        = static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](unsigned char c) { return c != 0; }));
    // Two rectangles of about 8 by 5 pixels, the diagonals and 32 pixels of path, at 4 bytes each:
    // nothing far from the lines.
    EXPECT_GT(lit, 4 * 60);
    EXPECT_LT(lit, 4 * 160);
    EXPECT_FALSE(drawnNear(pixels, 0.0f, 6.0f, PathColour)) << "nothing above the path";
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the scene's depth test is left on";
}

TEST_F(CameraPathRendererTest, AStepHasNoPathAndAnEditedTrackIsDrawnAnewUnderItsNextRevision)
{
    CameraPathRenderer path;
    const Offscreen target(Size, Size);
    path.show(twoKeys(Interpolation::Step), 1, ShowBounds, {});
    path.draw(FromTheFront);
    std::vector<unsigned char> pixels = readPixels(Size, Size);
    EXPECT_FALSE(drawnNear(pixels, 0.0f, 0.0f, PathColour)) << "a step jumps";
    EXPECT_TRUE(drawnNear(pixels, 5.0f, 0.73f, FrameColour));

    AnimationTrack moved = twoKeys(Interpolation::Linear);
    moved.keys[1].position.y = 6.0f;
    // The track is only read again when its revision moves on.
    const std::size_t stepLines = path.vertexCount();
    path.show(moved, 1, ShowBounds, {});
    EXPECT_EQ(path.vertexCount(), stepLines);
    glClear(GL_COLOR_BUFFER_BIT);
    path.show(moved, 2, ShowBounds, {});
    path.draw(FromTheFront);
    pixels = readPixels(Size, Size);
    EXPECT_TRUE(drawnNear(pixels, 0.0f, 3.0f, PathColour)) << "the path to the moved key";
    EXPECT_TRUE(drawnNear(pixels, 5.0f, 6.73f, FrameColour)) << "the moved key's frame";
    EXPECT_FALSE(drawnNear(pixels, 5.0f, 0.73f, FrameColour)) << "where the key was";
}

// The free camera takes over where the scripted one is: the key it stands at lies in its own
// eye's plane, before its near plane, and a key behind it beyond its far plane's reach.
TEST_F(CameraPathRendererTest, KeysWhereTheViewerStandsAndBehindItAreDrawn)
{
    CameraPathRenderer path;
    const Offscreen target(Size, Size);
    AnimationTrack track = twoKeys(Interpolation::Linear);
    track.keys[0].position.z = 10.0f;  // where the viewer stands
    track.keys[1].position.z = 500.0f; // behind it, far away
    path.show(track, 1, ShowBounds, {});
    path.draw(FromTheFront);
    const std::vector<unsigned char> pixels = readPixels(Size, Size);
    EXPECT_TRUE(drawnNear(pixels, -5.0f, 0.73f, FrameColour)) << "the key where the viewer stands";
    EXPECT_TRUE(drawnNear(pixels, 5.0f, 0.73f, FrameColour)) << "the key behind the viewer";
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_CLAMP)) << "left as it was";
}

// A long recorded flight: keys two units apart along x. A frame draws the runs of lines that
// reach into the view, and the keys there are drawn as before, a selected one too.
TEST_F(CameraPathRendererTest, ALongTrackDrawsWhatIsInViewAndNoMore)
{
    AnimationTrack track;
    for (int i = 0; i < 20000; ++i) {
        Keyframe key;
        key.position = {2.0f * static_cast<float>(i) - 5.0f, 0.0f, 0.0f};
        key.scale = 1.0f;
        track.times.push_back(static_cast<float>(i));
        track.keys.push_back(key);
    }
    CameraPathRenderer path;
    const Offscreen target(Size, Size);
    path.show(track, 1, ShowBounds, {3});
    path.draw(FromTheFront);
    std::vector<unsigned char> pixels = readPixels(Size, Size);
    EXPECT_TRUE(drawnNear(pixels, -5.0f, 0.73f, FrameColour)) << "the first key";
    EXPECT_TRUE(drawnNear(pixels, 1.0f, 0.73f, SelectedFrameColour)) << "the selected key";
    EXPECT_TRUE(drawnNear(pixels, 4.0f, 0.0f, PathColour)) << "the path between keys in view";
    EXPECT_LT(path.drawnVertexCount() * 20, path.vertexCount()) << "the keys out of view stay out of the draw";

    // Far along the flight, the keys there come into the draw.
    const glm::mat4 farOn = glm::translate(FromTheFront, glm::vec3(-30000.0f, 0.0f, 0.0f));
    glClear(GL_COLOR_BUFFER_BIT);
    path.draw(farOn);
    pixels = readPixels(Size, Size);
    EXPECT_TRUE(drawnNear(pixels, 30001.0f - 30000.0f, 0.73f, FrameColour)) << "key 15003, at x = 30001";
    EXPECT_LT(path.drawnVertexCount() * 20, path.vertexCount());
}

} // namespace
