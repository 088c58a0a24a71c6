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

    // How a start went. Failures were reported where they happened; nothing below the entry
    // point ends the process, so that every unit is shut down in order on the way out.
    enum class Start {
        Ready,    // set up: the frames may begin (or, from run, have ended)
        Stopped,  // asked to end while setting up (Escape, the window closed): nothing more to do
        NoWindow, // the window or its context could not be made
        Failed,   // init could not set the application up
    };

    // Creates the window and context, calls init once and, when that made it ready, loops
    // over update and render until the window is asked to close.
    Start run();

    // Only the start of run: the window (shown or not) and context, and init. For callers
    // that drive the frames themselves.
    Start open(bool visible = true);

protected:
    virtual Start init() = 0;
    virtual void update(float dt) = 0;
    virtual void render(float dt) = 0;

    Window& window() { return _window; }

    // For a long wait in init: handles the window's events, so that Escape and the close
    // button act at once, and says whether to go on starting. Always true without a window.
    bool stillWanted();

    bool _running = false;

private:
    void installEscapeHandler();

    FrameRate _frameRate;
    Window _window;
};
