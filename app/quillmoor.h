#pragma once

#include "app/filewatcher.h"
#include "app/frametimes.h"
#include "app/objectrecord.h"
#include "app/overlay.h"
#include "app/scenegpu.h"
#include "app/scriptfile.h"
#include "app/showclock.h"
#include "app/soundtrack.h"
#include "app/waveform.h"
#include "engine/application.h"
#include "engine/shader.h"
#include "engine/staticmesh.h"
#include "scene/animationtrack.h"
#include "scene/orthocameraanimated.h"
#include "scene/particlesystem.h"
#include "scene/scenefiles.h"
#include "scene/sceneobject.h"
#include "sound/devicechoice.h"

#include <glm/mat4x4.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct AnimationSettings;

// The show: the scene, its music, its camera and particles on one clock, driven by the
// animation script, with keys to pause, step, restart, seek, reload and print authoring aids.
class Quillmoor : public Application {
public:
    // How the show is heard: live on a sound device (or without one, for tests), or not at
    // all because its music is mixed offline (capture), which is then no fault to report.
    enum class Playback { Live, Offline };

    // `sound` lets tests run the show without a sound device.
    Quillmoor(int width, int height, bool fullscreen, int samples, DeviceChoice sound = DeviceChoice::Automatic,
              Playback playback = Playback::Live);
    ~Quillmoor() override;

    // Reads the "Animation" settings and the script; all or nothing: a script that does not
    // load leaves every track and schedule as the last good load set.
    void loadAnimationScript();

    // Seconds a seek key jumps: Left and Right, and with Shift.
    static constexpr float SeekStep = 5.0f;
    static constexpr float LongSeekStep = 30.0f;

    const ShowClock& clock() const { return _clock; }
    // The latest time the loaded script names, in seconds.
    float scriptEnd() const { return _scriptEnd; }
    // The music's timeline for the show as loaded: which track plays when, and the end.
    const MusicTimeline& musicTimeline() const { return soundtrack->timeline(); }

    // Shows or hides the authoring overlay (F3); for capture, which has no keys.
    void setOverlayShown(bool shown)
    {
        if (_overlay) {
            _overlay->setShown(shown);
        }
    }

    // Offline rendering (capture): poses the show at exactly `time`, moves the particles by
    // `step` and draws into the bound framebuffer; no input, no music, no pacing.
    void renderFrameAt(float time, float step);

protected:
    void init() override;
    void update(float dt) override;
    void render(float dt) override;

    // The key handlers: C, N, P, T, X, F1 and the seek keys in one; F2 in the other.
    void handleKey(const KeyInput& input);
    void handleReloadKey(const KeyInput& input);

    // Steps of update, apart for tests that drive the show without a window: everything
    // after the camera has read the mouse and keys.
    void advance(float dt);
    void updateMusic();
    void poseScene();
    // The two halves of poseScene, apart for the benchmark: posing on the CPU, then
    // writing the frame's records for the GPU.
    void poseObjects();
    void uploadFrameRecords();
    void followTracks(float frameTime);
    // Jumps the show, its music and its picture to `time`, clamped to the show.
    void seek(float time);

    std::unique_ptr<Soundtrack> soundtrack;
    std::unique_ptr<ParticleSystem> particles;
    std::shared_ptr<Shader> program;
    std::vector<StaticMesh> meshes;
    std::unique_ptr<OrthoCameraAnimated> camera;
    bool cameraAnimated = true;
    // The five storage buffers of the scene program, the per-frame ring and the culled draw.
    std::unique_ptr<SceneGpu> sceneGpu;
    ShowClock _clock;
    float ticksPerSecond = 24.0f;
    std::vector<ObjectRecord> objectRecords;
    std::vector<glm::mat4> boneMatrices;
    AnimationTrack cameraTrack;
    AnimationTrack characterTrack;
    std::unique_ptr<SceneObject> sceneRoot;

    // Creates the authoring overlay (hidden) over `window` and starts working out the music's
    // waveform for it; init does this for the show's own window.
    void attachOverlay(GLFWwindow* window);
    // What the overlay shows of the show this frame.
    OverlayState overlayState() const;

private:
    void createBuffers();
    void bindStorageBuffers() const;
    void setLight();
    void setCursorMode();
    void closeWindow();
    void restart();
    void togglePause();
    void drawScene();
    // Acts on what the author asked for through the overlay.
    void follow(const OverlayRequests& requests);
    // K: the free camera's pose as a keyframe at the current time, written into the script.
    void placeCameraKey();
    // Ctrl+Z: the script as it was before the last keyframe written.
    void undoScriptEdit();
    void watchScript(const std::string& path);
    void reloadEditedScript();
    void applySettings(const AnimationSettings& settings);
    Keyframe characterPose() const;

    DeviceChoice _soundDevice;
    Playback _playback;
    // The scene's model files, read by helpers from construction on, so that they are read
    // while the window opens; init builds the scene from them.
    std::unique_ptr<SceneFiles> _sceneFiles;
    float _scriptEnd = 0.0f;
    bool _scriptLoaded = false;
    std::optional<FileWatcher> _scriptWatcher;
    ScriptFile _scriptFile;
    std::string _cameraMember;
    std::vector<float> _clipStarts;
    std::unique_ptr<Overlay> _overlay;
    std::unique_ptr<Waveform> _waveform;
    FrameTimes _frameTimes;
    FrameTimes::Frame _frame;
    std::optional<std::chrono::steady_clock::time_point> _frameStarted;
    // The modifiers held when each key now down was pressed.
    std::unordered_map<int, int> _modsAtPress;
};
