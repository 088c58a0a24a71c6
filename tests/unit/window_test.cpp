/*
 * Feeds GLFW key, button and scroll codes straight into a window's dispatch methods and checks
 * what the registered handlers receive. Handlers are added first, each add returning an id, and a
 * later removal takes that id. The ids come from one count shared by key and mouse handlers.
 */
#include "engine/window.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

WindowParams params()
{
    return WindowParams{320, 200, false, "Test", 1};
}

TEST(Window, HandlerIdsAreConsecutiveAcrossBothRegistries)
{
    Window window(params());
    const unsigned a = window.addKeyHandler([](const KeyInput&) {});
    const unsigned b = window.addMouseHandler([](const MouseInput&) {});
    const unsigned c = window.addKeyHandler([](const KeyInput&) {});
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);

    Window other(params());
    // The count goes on in a second window, so an id is not used again there.
    EXPECT_EQ(other.addMouseHandler([](const MouseInput&) {}), c + 1);
}

TEST(Window, DispatchesKeysToEveryHandlerWithTheirActions)
{
    Window window(params());
    std::vector<KeyInput> first, second;
    window.addKeyHandler([&](const KeyInput& k) { first.push_back(k); });
    // Both handlers must see all three events; the first does not use them up.
    window.addKeyHandler([&](const KeyInput& k) { second.push_back(k); });

    window.dispatchKey(GLFW_KEY_T, GLFW_PRESS);
    window.dispatchKey(GLFW_KEY_T, GLFW_REPEAT);
    window.dispatchKey(GLFW_KEY_T, GLFW_RELEASE);

    // The sizes are asserted, not just expected, because the lines below index into the lists.
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(first[0].action, KeyAction::Pressed);
    EXPECT_EQ(first[1].action, KeyAction::Repeated);
    EXPECT_EQ(first[2].action, KeyAction::Released);
    EXPECT_EQ(second[2].key, GLFW_KEY_T);
}

TEST(Window, DispatchesMouseButtonsAndScroll)
{
    Window window(params());
    std::vector<MouseInput> seen;
    window.addMouseHandler([&](const MouseInput& m) { seen.push_back(m); });

    window.dispatchMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    window.dispatchMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE);
    // A button other than those with a name is still delivered, but as None.
    window.dispatchMouseButton(GLFW_MOUSE_BUTTON_4, GLFW_PRESS);
    window.dispatchScroll(-2.0);

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].action, MouseAction::Pressed);
    EXPECT_EQ(seen[0].button, MouseButton::Right);
    EXPECT_EQ(seen[1].action, MouseAction::Released);
    EXPECT_EQ(seen[1].button, MouseButton::Middle);
    EXPECT_EQ(seen[2].button, MouseButton::None);
    EXPECT_EQ(seen[3].action, MouseAction::Scroll);
    // Scrolling involves no button, so the action alone tells it from a press of an unnamed
    // button.
    EXPECT_EQ(seen[3].button, MouseButton::None);
    EXPECT_FLOAT_EQ(seen[3].scroll, -2.0f);
}

TEST(Window, RemovingAMouseHandlerStopsItsCallsAndUnknownIdsChangeNothing)
{
    Window window(params());
    int removedCalls = 0, keptCalls = 0;
    const unsigned removed = window.addMouseHandler([&](const MouseInput&) { ++removedCalls; });
    window.addMouseHandler([&](const MouseInput&) { ++keptCalls; });

    window.removeMouseHandler(removed);
    // An id that was not given out here must neither fail nor remove the handler that is left.
    window.removeMouseHandler(9999);
    window.dispatchScroll(1.0);

    EXPECT_EQ(removedCalls, 0);
    // One scroll was dispatched, so the kept handler must have run exactly once.
    EXPECT_EQ(keptCalls, 1);
    EXPECT_FALSE(window.hasMouseHandler(removed));
}

TEST(Window, FpsTitle)
{
    EXPECT_EQ(Window::fpsTitle("Quillmoor", 60), "Quillmoor - 60 FPS");
}

} // namespace
