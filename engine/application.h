#pragma once

#include "engine/framerate.h"
#include "engine/window.h"

// Base of a real-time GL application: owns the window and runs the frame loop.
class Application {
public:
    explicit Application(WindowParams params);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Creates the window and context, calls init once and loops over update and
    // render until the window is asked to close. False when start-up failed.
    bool run();

    // Only the start of run: the window (shown or not) and context, and init. For callers
    // that drive the frames themselves. False when start-up failed.
    bool open(bool visible = true);

protected:
    virtual void init() = 0;
    virtual void update(float dt) = 0;
    virtual void render(float dt) = 0;

    Window& window() { return _window; }

    bool _running = false;

private:
    void installEscapeHandler();

    FrameRate _frameRate;
    Window _window;
};
