#pragma once

#include "app/authoring.h"
#include "app/modelpickup.h"
#include "app/overlayfeed.h"
#include "app/settingsfollower.h"
#include "app/shaderreloading.h"
#include "app/showcontrols.h"
#include "app/showkeys.h"
#include "app/showoverlay.h"
#include "app/showsettings.h"
#include "app/viewediting.h"
#include "capture/film.h"
#include "draw/camerapathrenderer.h"
#include "draw/scenerenderer.h"
#include "draw/selectionrenderer.h"
#include "engine/application.h"
#include "log/check.h"
#include "overlay/frametimer.h"
#include "scene/orthocameraanimated.h"
#include "scene/scenefiles.h"
#include "scene/sceneobject.h"
#include "script/scriptsession.h"
#include "sound/devicechoice.h"
#include "time/offlinemix.h"
#include "time/transport.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

// The show: the scene, its music, its camera and particles on one clock, driven by the
// animation script, with keys to pause, step, restart, seek, reload and print authoring aids.
// It wires its units together: the transport (clock and music), the settings it follows, the
// script session, the scene renderer, the camera, the show's controls and the authoring overlay.
class Quillmoor : public Application, public Film {
public:
    // How the show is heard: live on a sound device (or without one, for tests), or not at
    // all because its music is mixed offline (capture), which is then no fault to report.
    enum class Playback { Live, Offline };

    // The show of `settings`, the start-up reading of its settings file; its window is
    // `width` by `height`. `sound` lets tests run the show without a sound device.
    Quillmoor(ShowSettings settings, int width, int height, bool fullscreen, int samples,
              DeviceChoice sound = DeviceChoice::Automatic, Playback playback = Playback::Live);
    ~Quillmoor() override;

    // Builds the show on the current GL context: run() and open() call it once the window is
    // made; tests that bring a context of their own call it themselves. Failed when the scene's
    // programs do not build (reported as they were read).
    Start init() override;
    // A frame of the frame loop: input acted on, then the show moved on by `dt` seconds.
    void update(float dt) override;
    // The part of update after the camera has read the input: a saved script is read, the
    // script put in place is followed, the clock moves on, and the picture is posed for the
    // time it reaches.
    void advance(float dt);
    // Draws the show as it stands into the bound framebuffer, and the overlay when shown.
    void render(float dt) override;
    // Acts on a key as the window delivers it.
    void key(const KeyInput& input);
    // With the free camera, the pointer picks and moves the scene's objects (ViewEditing).
    void pointer(const MouseInput& input);
    // Jumps the show, its music and its picture to `time`, clamped to the show.
    void seek(float time);

    // What a capture films: from the time offset, drawn at any time.
    float startTime() const override { return _transport->clock().timeOffset(); }
    float lastKeyTime() const override { return _script->end(); }
    const MusicPlan& musicPlan() const override { return _musicPlan; }
    double endTime() const override { return _transport->timeline().end(); }
    void drawAt(const StepGrid& grid, std::int64_t step) override;
    void useMusic(const OfflineMix& music) override { _overlay.useMusic(music); }

    // Shows or hides the authoring overlay (F3); for capture, which has no keys.
    void setOverlayShown(bool shown) { _overlay.setShown(shown); }
    // Creates the authoring overlay (hidden) over `window`; the music's waveform is worked out
    // once it is first shown. init does this for the show's own window.
    void attachOverlay(GLFWwindow* window);
    // What the overlay shows of the show this frame.
    OverlayState overlayState() const;

    const Transport& transport() const { return *_transport; }
    Transport& transport() { return *_transport; }
    const ScriptSession& script() const { return *_script; }
    // The author's edits; made by init.
    Authoring& authoring() { return *_authoring; }
    // The authoring overlay, once attached.
    Overlay* overlay() { return _overlay.overlay(); }
    SceneRenderer& renderer() { return *_renderer; }
    const OrthoCameraAnimated& camera() const { return *_camera; }
    OrthoCameraAnimated& camera() { return *_camera; }
    // The view the scene is drawn through this frame.
    SceneRenderer::View view() const;

    // Reads the settings and the script again (F2).
    void reloadScript();
    // Makes the scene again from its model files, with the show's time kept: after models
    // saved into models/ were brought in. A scene that cannot be made leaves the last one.
    void remakeScene();
    // Rebuilds every program of the show from its files (F5, or a save in the shader folder);
    // one that does not build draws on as it was. True when all were rebuilt.
    bool reloadShaders();
    // The compiler's lines of the last reload that failed, until one builds every program.
    const std::string& shaderProblem() const { return _shaders.problem(); }
    // Whether the scripted camera's keys and path are drawn into the scene: with the free
    // camera, and in a show filmed offline only with its overlay.
    bool cameraPathShown() const;
    const CameraPathRenderer& cameraPath() const { return *_cameraPath; }
    const SelectionRenderer& selectionMarks() const { return *_selection; }

    // Where posing a frame has got to, for a benchmark that times its phases: the scene posed
    // on the CPU, its records uploaded, the camera and the particles moved on. Drawing follows.
    enum class FrameMark { Posed, Uploaded, Simulated };
    void setFrameMarks(std::function<void(FrameMark)> marks)
    {
        QM_CHECK(marks != nullptr, "Quillmoor: the frame marks are a function");
        _marks = std::move(marks);
    }
    // What follows the script the session has in place, each told once for each new one, as
    // the frame finds it: for a test that sees no script followed twice and none for nothing.
    enum class Follower { Renderer, Transport, Beats, Overlay };
    void setFollowerMarks(std::function<void(Follower)> marks)
    {
        QM_CHECK(marks != nullptr, "Quillmoor: the follower marks are a function");
        _followerMarks = std::move(marks);
    }

private:
    // The one way from a show time to a picture's state: the scene posed at the step's time,
    // its records uploaded, the scripted camera and the particles where they are then.
    void pose(const Transport::Step& step);
    // The scene posed, its records uploaded and the scripted camera placed at `time`.
    void poseScene(float time);
    // Where the particles' emitter, the character, is at a show time.
    EmitterPath emitterPath() const;
    // The units that edit the scene below `_sceneRoot` through `_script`, made again with them.
    void makeAuthoring();
    // Once a frame, and after the first load: a script put in place since the last one
    // followed, however it came (a load, F2, a save, an edit, undo or redo), reaches each of
    // its followers once: the settings and the script's end the transport, the tracks the
    // renderer, the beats, and the overlay's rows, inspector and marks.
    void followScript();
    void setCursorMode();
    // What the view's editing sees of the pointer now: none without the free camera's window.
    std::optional<ViewEditing::View> editingView();
    void closeWindow();

    DeviceChoice _soundDevice;
    Playback _playback;
    SettingsFollower _settings;
    // Read once, as the show starts: the tracks are opened then.
    MusicPlan _musicPlan;
    // Made with the show and gone last of its units, so that the sound engine's threads never
    // outlive what they play for, whichever way the show ends.
    std::unique_ptr<Transport> _transport;
    // The scene's model files, read by helpers from construction on, so that they are read
    // while the window opens; init builds the scene from them.
    std::unique_ptr<SceneFiles> _sceneFiles;
    std::unique_ptr<SceneObject> _sceneRoot;
    std::unique_ptr<OrthoCameraAnimated> _camera;
    bool _cameraAnimated = true;
    std::unique_ptr<ScriptSession> _script;
    // The session's revision the show last followed; none at first, so that the show follows
    // its first script (or, when that does not load, its settings and an empty script) whatever
    // the session's revision is.
    static constexpr std::uint64_t NoneFollowed = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t _followedRevision = NoneFollowed;
    std::unique_ptr<Authoring> _authoring;
    std::unique_ptr<ViewEditing> _viewEditing;
    std::unique_ptr<ShowControls> _controls;
    std::unique_ptr<OverlayFeed> _overlayFeed;
    std::unique_ptr<SceneRenderer> _renderer;
    std::unique_ptr<CameraPathRenderer> _cameraPath;
    std::unique_ptr<SelectionRenderer> _selection;
    ShaderReloading _shaders;
    // The models/ folder, watched while the show plays live.
    std::unique_ptr<ModelPickup> _modelPickup;
    ShowKeys _keys;
    ShowOverlay _overlay;
    // What the overlay asked for while it was drawn: acted on before the next frame is posed.
    OverlayRequests _requests;
    FrameTimer _frameTimer;
    std::function<void(FrameMark)> _marks = [](FrameMark) {};
    std::function<void(Follower)> _followerMarks = [](Follower) {};
};
