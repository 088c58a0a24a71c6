#include "draw/selectionrenderer.h"

#include "gl/offscreen.h"
#include "support/glcontext.h"
#include "support/workingdirectory.h"

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Size = 200;

// Looks down -z at the square from -10 to 10 in x and y: ten pixels a unit.
const glm::mat4 FromTheFront = glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, 0.1f, 100.0f)
                               * glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0.0f), glm::vec3(0, 1, 0));

using Colour = std::array<int, 3>;

// Whether a pixel within a pixel of where the point (x, y) of the plane z = 0 is drawn has
// `colour`, each channel within `slack`.
bool drawnNear(const std::vector<unsigned char>& pixels, float x, float y, const Colour& colour, int slack = 2)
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
            bool same = true;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                same = same && std::abs(pixels[at + channel] - colour[channel]) <= slack;
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

const Colour Red{235, 60, 60};
const Colour Green{80, 205, 80};
const Colour Yellow{255, 225, 50};
const Colour Orange{255, 150, 30};
const Colour Black{0, 0, 0};
// The blue of the z axis at the squares' alpha over black.
const Colour SquareBlue{25, 42, 86};

class SelectionRendererTest : public GLTest {
protected:
    WorkingDirectory inRepository{repositoryRoot()};
};

// The box's edges, the arrows, rings and squares each where they stand, in their colours (the
// lit handle in yellow, a square's face letting what is behind through, whatever blending the
// particles left), and the scene's GL state as it was.
TEST_F(SelectionRendererTest, DrawsTheBoxAndTheHandlesWhereTheyStand)
{
    SelectionRenderer marks;
    ASSERT_TRUE(marks.built());
    const Offscreen target(Size, Size);
    glEnable(GL_DEPTH_TEST);
    // As the particles leave it: the brighter of the two colours, which would show a square's
    // face in its full colour.
    glBlendEquation(GL_MAX);
    const HandleLayout handles(FromTheFront, glm::vec2(Size), glm::vec3(0.0f));
    marks.draw(FromTheFront, SelectionMarks{Box{{-9, -9, -1}, {-7, -5, 1}}, handles, Handle{Handle::Kind::Arrow, 1}});
    const std::vector<unsigned char> pixels = readPixels(Size, Size);

    struct Place {
        const char* what;
        float x;
        float y;
        Colour colour;
    };
    const Place places[] = {
        {"the x arrow", 4.0f, 0.0f, Red},
        {"the lit y arrow", 0.0f, 4.0f, Yellow},
        {"the y ring, seen edge on", -9.5f, 0.0f, Green},
        {"the xy square's face", 3.4f, 3.4f, SquareBlue},
        {"the box's left side", -9.0f, -7.0f, Orange},
        {"the box's top", -8.0f, -5.0f, Orange},
        {"inside the box", -8.0f, -7.0f, Black},
        {"between the handles", 6.0f, -6.0f, Black},
    };
    for (const Place& place : places) {
        EXPECT_TRUE(drawnNear(pixels, place.x, place.y, place.colour)) << place.what;
    }
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the scene's depth test is left on";
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "and blending off";
    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_MAX) << "and the particles' blending as they left it";

    // Without handles, the box alone.
    const Offscreen boxOnly(Size, Size);
    marks.draw(FromTheFront, SelectionMarks{Box{{-9, -9, -1}, {-7, -5, 1}}, std::nullopt, std::nullopt});
    const std::vector<unsigned char> box = readPixels(Size, Size);
    EXPECT_TRUE(drawnNear(box, -9.0f, -7.0f, Orange));
    EXPECT_TRUE(drawnNear(box, 4.0f, 0.0f, Black)) << "no arrow";
}

} // namespace
