#include "app/quillmoor.h"

#include "app/animationscript.h"
#include "app/scenerecords.h"
#include "app/scriptedit.h"
#include "app/showtimeline.h"
#include "engine/assetroot.h"
#include "engine/console.h"
#include "engine/log.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

constexpr int KeyC = GLFW_KEY_C;
constexpr int KeyN = GLFW_KEY_N;
constexpr int KeyP = GLFW_KEY_P;
constexpr int KeyT = GLFW_KEY_T;
constexpr int KeyX = GLFW_KEY_X;
constexpr int KeyF1 = GLFW_KEY_F1;
constexpr int KeyF2 = GLFW_KEY_F2;
constexpr int KeyLeft = GLFW_KEY_LEFT;
constexpr int KeyRight = GLFW_KEY_RIGHT;
constexpr int KeyHome = GLFW_KEY_HOME;
constexpr int KeyK = GLFW_KEY_K;
constexpr int KeyF3 = GLFW_KEY_F3;
constexpr int KeyZ = GLFW_KEY_Z;

constexpr float RadiansToNegativeDegrees = -57.29578f;

float milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<float, std::milli>(duration).count();
}

std::unique_ptr<SceneObject> importScene(SceneFiles& files)
{
    try {
        return files.build();
    } catch (const std::filesystem::filesystem_error& error) {
        Log::error() << "Error: Could not read the scene folder: " << error.what();
        return std::make_unique<SceneObject>("root", glm::mat4(1.0f), nullptr);
    }
}

} // namespace

Quillmoor::Quillmoor(int width, int height, bool fullscreen, int samples, DeviceChoice sound, Playback playback)
    : Application(WindowParams{width, height, fullscreen, "Quillmoor", 4, 6, samples}),
      camera(std::make_unique<OrthoCameraAnimated>(glm::vec3(-30.0f, 10.0f, 5.5f),
                                                   ViewBounds{-0.8f, 0.8f, -0.45f, 0.45f}, 0.1f, 100.0f, 60.0f)),
      _soundDevice(playback == Playback::Offline ? DeviceChoice::None : sound),
      _playback(playback),
      _sceneFiles(std::make_unique<SceneFiles>(assetRoot + "objects"))
{
}

Quillmoor::~Quillmoor()
{
    window().setInputFilter(nullptr);
}

void Quillmoor::init()
{
    window().addKeyHandler([this](const KeyInput& input) { handleKey(input); });
    window().addKeyHandler([this](const KeyInput& input) { handleReloadKey(input); });
    camera->registerInput(window());
    sceneRoot = importScene(*_sceneFiles);
    _sceneFiles.reset();

    program = getShader("phongPhong");
    window().addKeyHandler(program->makeReloadHandler());
    glUseProgram(program->_program);

    createBuffers();
    if (Shader* cutout = sceneGpu->cutoutProgram()) {
        window().addKeyHandler(cutout->makeReloadHandler());
    }
    setLight();
    glClearColor(0.23f, 0.3f, 0.4f, 1.0f);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);

    particles = std::make_unique<ParticleSystem>();
    soundtrack = std::make_unique<Soundtrack>(_soundDevice, assetRoot, _playback == Playback::Live);
    console::clear();
    loadAnimationScript();
    setCursorMode();
    _clock.restart();
    soundtrack->seek(_clock.time());
    soundtrack->setPaused(false);
    if (GLFWwindow* handle = window().handle()) {
        attachOverlay(handle);
        window().setInputFilter(_overlay.get());
    }
}

void Quillmoor::attachOverlay(GLFWwindow* window)
{
    _overlay = std::make_unique<Overlay>(window);
    _waveform = std::make_unique<Waveform>(assetRoot, _scriptEnd);
}

void Quillmoor::createBuffers()
{
    SceneRecords records = gatherSceneRecords(*sceneRoot);

    // Draw k of the one merged mesh is the k-th mesh node, like record k of the buffers.
    if (!records.geometry.empty()) {
        StaticMesh mesh(DrawCallInfo::fromGeometryData(records.geometry), records.geometry);
        mesh.setLabel("scene mesh");
        meshes.push_back(std::move(mesh));
    }

    sceneGpu = std::make_unique<SceneGpu>(*sceneRoot, records);
    objectRecords = std::move(records.objects);
    boneMatrices = std::move(records.boneMatrices);
    bindStorageBuffers();
}

void Quillmoor::bindStorageBuffers() const
{
    sceneGpu->bind();
}

// Set through the Shader, so F5's rebuilt program is lit the same.
void Quillmoor::setLight()
{
    for (Shader* scene : {program.get(), sceneGpu->cutoutProgram()}) {
        if (scene != nullptr) {
            scene->setUniform("dirL.color", glm::vec3(1.0f, 1.0f, 1.0f));
            scene->setUniform("dirL.direction", glm::vec3(0.4319342f, -0.8638684f, -0.25916055f));
        }
    }
}

void Quillmoor::setCursorMode()
{
    if (GLFWwindow* handle = window().handle()) {
        glfwSetInputMode(handle, GLFW_CURSOR, cameraAnimated ? GLFW_CURSOR_HIDDEN : GLFW_CURSOR_NORMAL);
    }
}

void Quillmoor::closeWindow()
{
    if (GLFWwindow* handle = window().handle()) {
        glfwSetWindowShouldClose(handle, GLFW_TRUE);
    }
}

void Quillmoor::loadAnimationScript()
{
    const AnimationSettings settings = readAnimationSettings(assetRoot + "settings.ini");
    const std::string path = assetRoot + settings.animationPath;
    std::vector<ScriptMember> members;
    std::string text;
    try {
        if (!ScriptFile::read(path, text)) {
            throw std::runtime_error("the file cannot be opened");
        }
        std::istringstream file(text);
        members = parseAnimationScript(file, settings.ticksPerSecond, membersMatching(sceneRoot.get()));
    } catch (const std::exception& error) {
        Log::error() << "Error: Could not load the animation script " << path << ": " << error.what();
        // A running show keeps what the last good load set; the first load still takes
        // the settings, so the show starts at its offset and speed without the script.
        if (!_scriptLoaded) {
            applySettings(settings);
        }
        watchScript(path);
        return;
    }
    applySettings(settings);
    applyAnimationScript(members, sceneRoot.get(), characterTrack, cameraTrack);
    _scriptEnd = lastScriptTime(members);
    _scriptFile.loaded(path, std::move(text));
    _cameraMember = cameraMember(members, sceneRoot.get());
    _clipStarts.clear();
    for (const ScriptMember& member : members) {
        if (member.clips && member.fragment.find("Orlo") != std::string::npos) {
            _clipStarts.insert(_clipStarts.end(), member.clips->startTimes.begin(), member.clips->startTimes.end());
        }
    }
    if (soundtrack) {
        soundtrack->setLastKeyTime(_scriptEnd);
    }
    _scriptLoaded = true;
    watchScript(path);
}

void Quillmoor::watchScript(const std::string& path)
{
    // Whatever this load read counts as seen, so a save that F2 already loaded is not loaded twice.
    if (!_scriptWatcher || _scriptWatcher->path() != path) {
        _scriptWatcher.emplace(path);
    } else {
        _scriptWatcher->markSeen();
    }
}

void Quillmoor::reloadEditedScript()
{
    if (_scriptWatcher && _scriptWatcher->poll()) {
        loadAnimationScript();
    }
}

void Quillmoor::applySettings(const AnimationSettings& settings)
{
    _clock.setSpeed(settings.speed);
    _clock.setTimeOffset(settings.timeOffset);
    _clock.setFollowMusic(settings.followMusic);
    ticksPerSecond = settings.ticksPerSecond;
}

void Quillmoor::update(float dt)
{
    const auto started = std::chrono::steady_clock::now();
    if (_frameStarted) {
        _frame.whole = milliseconds(started - *_frameStarted);
        _frameTimes.add(_frame);
    }
    _frameStarted = started;
    camera->update(window(), dt);
    reloadEditedScript();
    advance(dt);
    _frame.update = milliseconds(std::chrono::steady_clock::now() - started);
}

void Quillmoor::advance(float dt)
{
    std::optional<double> heard;
    if (_clock.followsMusic()) {
        heard = soundtrack->heardTime(_clock.time());
    }
    const std::optional<float> step = _clock.advance(dt, heard);
    if (!step) {
        return;
    }
    if (_clock.stepped()) {
        // The paused music waits where the picture now is.
        soundtrack->seek(_clock.time());
    }
    updateMusic();
    poseScene();
    followTracks(*step);
}

void Quillmoor::updateMusic()
{
    soundtrack->update(_clock.time());
    if (soundtrack->ended(_clock.time())) {
        closeWindow();
    }
}

void Quillmoor::seek(float target)
{
    const auto end = static_cast<float>(soundtrack->timeline().end());
    _clock.seek(std::clamp(target, 0.0f, end));
    soundtrack->seek(_clock.time());
    particles->_count = 0;
    poseScene();
    followTracks(0.0f);
}

void Quillmoor::renderFrameAt(float showTime, float step)
{
    _clock.seek(showTime);
    poseScene();
    followTracks(step);
    render(0.0f);
}

void Quillmoor::poseScene()
{
    poseObjects();
    uploadFrameRecords();
}

void Quillmoor::poseObjects()
{
    const float time = _clock.time();
    sceneRoot->traverse([time](SceneObject* object) { object->updateAnimation(time); });
    collectFrameRecords(*sceneRoot, time, objectRecords, boneMatrices);
}

void Quillmoor::uploadFrameRecords()
{
    glUseProgram(program->_program);
    sceneGpu->upload(objectRecords, boneMatrices);
}

Keyframe Quillmoor::characterPose() const
{
    if (const auto pose = characterTrack.sample(_clock.time(), false)) {
        return *pose;
    }
    Keyframe rest;
    rest.rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    return rest;
}

void Quillmoor::followTracks(float frameTime)
{
    if (const auto key = cameraTrack.sample(_clock.time(), true); key && cameraAnimated) {
        camera->applyKeyframe(*key, true);
    }
    particles->update(frameTime, _clock.time(), characterPose());
}

void Quillmoor::render(float)
{
    const auto started = std::chrono::steady_clock::now();
    drawScene();
    if (_overlay && _overlay->shown()) {
        const OverlayRequests requests = _overlay->build(overlayState());
        _overlay->draw();
        follow(requests);
    }
    _frame.render = milliseconds(std::chrono::steady_clock::now() - started);
}

OverlayState Quillmoor::overlayState() const
{
    OverlayState state;
    state.time = _clock.time();
    state.ticksPerSecond = ticksPerSecond;
    state.end = soundtrack->timeline().end();
    state.fadeStart = timeline::FadeStart;
    state.finaleStart = timeline::FinaleStart;
    state.paused = _clock.paused();
    state.speed = _clock.speed();
    state.cameraKeys = cameraTrack.times;
    state.characterKeys = characterTrack.times;
    state.clipStarts = _clipStarts;
    if (_waveform) {
        state.waveform = _waveform->peaks();
        state.waveformBucket = Waveform::BucketSeconds;
    }
    state.frames = &_frameTimes;
    state.canUndo = _scriptFile.canUndo();
    return state;
}

void Quillmoor::follow(const OverlayRequests& requests)
{
    if (requests.togglePause) {
        togglePause();
    }
    if (requests.speed) {
        _clock.setSpeed(*requests.speed);
    }
    if (requests.seek) {
        seek(*requests.seek);
    }
    if (requests.placeCameraKey) {
        placeCameraKey();
    }
    if (requests.undo) {
        undoScriptEdit();
    }
}

void Quillmoor::drawScene()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The overlay's panel is opaque: the rows under it are left out of the scene's draws.
    const bool underPanel = _overlay && _overlay->shown();
    if (underPanel) {
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        const auto covered = std::min(static_cast<GLint>(Overlay::PanelHeight), viewport[3]);
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport[0], viewport[1] + covered, viewport[2], viewport[3] - covered);
    }
    glUseProgram(program->_program);
    bindStorageBuffers();

    const glm::mat4 viewProjection = camera->_projection * camera->_view;
    const Keyframe feet = characterPose();
    const glm::vec3 feetPosition = feet.position + rotateVector(feet.rotation, glm::vec3(0.0f, 0.0f, -1.0f));
    for (Shader* scene : {program.get(), sceneGpu->cutoutProgram()}) {
        if (scene != nullptr) {
            scene->setUniform("viewProjMatrix", viewProjection);
            scene->setUniform("camera_world", camera->_position);
            scene->setUniform("feetPosition", feetPosition);
        }
    }

    if (!meshes.empty()) {
        sceneGpu->draw(meshes.front(), viewProjection);
    }
    glUseProgram(0);
    particles->draw(viewProjection);
    if (underPanel) {
        glDisable(GL_SCISSOR_TEST);
    }
}

void Quillmoor::restart()
{
    _clock.restart();
    particles->_count = 0;
    soundtrack->setPaused(false);
    soundtrack->seek(_clock.time());
}

void Quillmoor::placeCameraKey()
{
    const double ticks = std::round(static_cast<double>(_clock.time()) * ticksPerSecond);
    const std::string key = keyframeText(ticks, camera->_position, camera->_pitch * RadiansToNegativeDegrees,
                                         camera->_yaw * RadiansToNegativeDegrees, camera->_viewSize);
    std::string whyNot;
    if (_cameraMember.empty()) {
        whyNot = "the script has no camera track (a member named like \"Camera\")";
    } else if (_scriptFile.insertKeyframe(_cameraMember, ticks, key, whyNot)) {
        Log::info() << "Camera keyframe at tick " << ticks << " written to " << _scriptFile.path().string() << ".";
        loadAnimationScript();
        return;
    }
    Log::error() << "Error: Cannot place the camera keyframe: " << whyNot << ".";
}

void Quillmoor::undoScriptEdit()
{
    std::string whyNot;
    if (!_scriptFile.undo(whyNot)) {
        Log::error() << "Error: Cannot undo: " << whyNot << ".";
        return;
    }
    Log::info() << "Restored " << _scriptFile.path().string() << " as it was before the last keyframe.";
    loadAnimationScript();
}

void Quillmoor::togglePause()
{
    _clock.togglePause();
    soundtrack->setPaused(_clock.paused());
}

void Quillmoor::handleKey(const KeyInput& input)
{
    if (input.action == KeyAction::Pressed) {
        // Keys act on release, but a modifier counts as it was held at the press: fingers
        // often let go of Shift or Ctrl first.
        _modsAtPress[input.key] = input.mods;
    }
    if (input.action != KeyAction::Released) {
        return;
    }
    const int mods = input.mods | std::exchange(_modsAtPress[input.key], 0);
    const bool shift = (mods & GLFW_MOD_SHIFT) != 0;
    switch (input.key) {
    case KeyF3:
        if (_overlay) {
            _overlay->setShown(!_overlay->shown());
        }
        break;
    case KeyC:
        cameraAnimated = !cameraAnimated;
        setCursorMode();
        break;
    case KeyN:
        _clock.stepOnce();
        break;
    case KeyP:
        togglePause();
        break;
    case KeyT:
        Log::info() << "Time: " << _clock.time() << ", Ticks: " << ticksPerSecond * _clock.time();
        break;
    case KeyX:
        Log::info() << ",[\n"
                    << "0,\n"
                    << "[ " << camera->_position.x << ", " << camera->_position.y << ", " << camera->_position.z
                    << " ],\n"
                    << "[ " << camera->_pitch * RadiansToNegativeDegrees << ", "
                    << camera->_yaw * RadiansToNegativeDegrees << ", 0 ],\n"
                    << camera->_viewSize << "\n"
                    << "]";
        break;
    case KeyK:
        placeCameraKey();
        break;
    case KeyZ:
        if ((mods & GLFW_MOD_CONTROL) != 0) {
            undoScriptEdit();
        }
        break;
    case KeyF1:
    case KeyHome:
        restart();
        break;
    case KeyLeft:
    case KeyRight: {
        const float jump = shift ? LongSeekStep : SeekStep;
        seek(_clock.time() + (input.key == KeyRight ? jump : -jump));
        break;
    }
    default:
        break;
    }
}

void Quillmoor::handleReloadKey(const KeyInput& input)
{
    if (input.action == KeyAction::Released && input.key == KeyF2) {
        loadAnimationScript();
    }
}
