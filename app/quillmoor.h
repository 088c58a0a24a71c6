#pragma once

#include "app/objectrecord.h"
#include "app/scenegpu.h"
#include "engine/application.h"
#include "engine/shader.h"
#include "engine/staticmesh.h"
#include "scene/animationtrack.h"
#include "scene/orthocameraanimated.h"
#include "scene/particlesystem.h"
#include "scene/sceneobject.h"
#include "sound/devicechoice.h"

#include <glm/mat4x4.hpp>

#include <memory>
#include <vector>

struct AnimationSettings;
class Sound;
class SoundEngine;

// The show: the scene, its music, its camera and particles on one clock, driven by the
// animation script, with keys to pause, step, restart, reload and print authoring aids.
class Quillmoor : public Application {
public:
    // `sound` lets tests run the show without a sound device.
    Quillmoor(int width, int height, bool fullscreen, int samples, DeviceChoice sound = DeviceChoice::Automatic);
    ~Quillmoor() override;

    // Reads the "Animation" settings and the script; all or nothing: a script that does not
    // load leaves every track and schedule as the last good load set.
    void loadAnimationScript();

protected:
    void init() override;
    void update(float dt) override;
    void render(float dt) override;

    // The key handlers: C, N, P, T, X, F1 in one; F2 in the other.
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

    SoundEngine* engine = nullptr;
    Sound* music = nullptr;
    std::unique_ptr<ParticleSystem> particles;
    std::shared_ptr<Shader> program;
    std::vector<StaticMesh> meshes;
    std::unique_ptr<OrthoCameraAnimated> camera;
    bool cameraAnimated = true;
    // The five storage buffers of the scene program, the per-frame ring and the culled draw.
    std::unique_ptr<SceneGpu> sceneGpu;
    bool paused = false;
    bool stepOnce = false;
    float time = 0.0f;
    float timeOffset = 0.0f;
    float speed = 1.0f;
    float ticksPerSecond = 24.0f;
    std::vector<ObjectRecord> objectRecords;
    std::vector<glm::mat4> boneMatrices;
    AnimationTrack cameraTrack;
    AnimationTrack characterTrack;
    std::unique_ptr<SceneObject> sceneRoot;

private:
    void createBuffers();
    void bindStorageBuffers() const;
    void setLight();
    void startMusic();
    void setCursorMode();
    void closeWindow();
    void restart();
    void applySettings(const AnimationSettings& settings);
    Keyframe characterPose() const;

    DeviceChoice _soundDevice;
    bool _scriptLoaded = false;
};
