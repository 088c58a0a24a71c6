#include "app/quillmoor.h"

#include "app/animationscript.h"
#include "app/scenerecords.h"
#include "app/showtimeline.h"
#include "engine/assetroot.h"
#include "engine/console.h"
#include "scene/loadscene.h"
#include "sound/sound.h"
#include "sound/soundengine.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <stdexcept>

namespace {

constexpr int KeyC = GLFW_KEY_C;
constexpr int KeyN = GLFW_KEY_N;
constexpr int KeyP = GLFW_KEY_P;
constexpr int KeyT = GLFW_KEY_T;
constexpr int KeyX = GLFW_KEY_X;
constexpr int KeyF1 = GLFW_KEY_F1;
constexpr int KeyF2 = GLFW_KEY_F2;

constexpr float RadiansToNegativeDegrees = -57.29578f;
const std::string FirstTrack = "music/Creepy-doll-music.mp3";
const std::string SecondTrack = "music/12 Still Alive.mp3";

std::unique_ptr<SceneObject> importScene()
{
    try {
        return loadScene(assetRoot + "objects");
    } catch (const std::filesystem::filesystem_error& error) {
        std::cout << "Error: Could not read the scene folder: " << error.what() << std::endl;
        return std::make_unique<SceneObject>("root", glm::mat4(1.0f), nullptr);
    }
}

} // namespace

Quillmoor::Quillmoor(int width, int height, bool fullscreen, int samples, DeviceChoice sound)
    : Application(WindowParams{width, height, fullscreen, "Quillmoor", 4, 6, samples}),
      camera(std::make_unique<OrthoCameraAnimated>(glm::vec3(-30.0f, 10.0f, 5.5f), ViewBounds{-0.8f, 0.8f, -0.45f, 0.45f},
                                                   0.1f, 100.0f, 60.0f)),
      _soundDevice(sound)
{
}

Quillmoor::~Quillmoor()
{
    if (music != nullptr) {
        music->drop();
    }
    if (engine != nullptr) {
        engine->drop();
    }
}

void Quillmoor::init()
{
    window().addKeyHandler([this](const KeyInput& input) { handleKey(input); });
    window().addKeyHandler([this](const KeyInput& input) { handleReloadKey(input); });
    camera->registerInput(window());
    sceneRoot = importScene();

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
    startMusic();
    console::clear();
    loadAnimationScript();
    setCursorMode();
    time = timeOffset;
    if (music != nullptr) {
        music->setIsPaused(false);
    }
}

void Quillmoor::createBuffers()
{
    SceneRecords records = gatherSceneRecords(*sceneRoot);

    // Draw k of the one merged mesh is the k-th mesh node, like record k of the buffers.
    if (!records.geometry.empty()) {
        StaticMesh mesh(DrawCallInfo::fromGeometryData(records.geometry), records.geometry);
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

void Quillmoor::setLight()
{
    for (Shader* scene : {program.get(), sceneGpu->cutoutProgram()}) {
        if (scene == nullptr) {
            continue;
        }
        const GLint color = scene->getUniformLocation("dirL.color");
        if (color != -1) {
            glProgramUniform3f(scene->_program, color, 1.0f, 1.0f, 1.0f);
        }
        const GLint direction = scene->getUniformLocation("dirL.direction");
        if (direction != -1) {
            glProgramUniform3f(scene->_program, direction, 0.4319342f, -0.8638684f, -0.25916055f);
        }
    }
}

void Quillmoor::startMusic()
{
    engine = createSoundEngine(_soundDevice);
    if (engine == nullptr) {
        std::cout << "Could not startup irrklang Sound Engine" << std::endl;
        return;
    }
    music = engine->play2D(assetRoot + FirstTrack, true, true, true);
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
    try {
        std::ifstream file(path);
        if (!file) {
            throw std::runtime_error("the file cannot be opened");
        }
        members = parseAnimationScript(file, settings.ticksPerSecond);
    } catch (const std::exception& error) {
        std::cout << "Error: Could not load the animation script " << path << ": " << error.what() << std::endl;
        // A running show keeps what the last good load set; the first load still takes
        // the settings, so the show starts at its offset and speed without the script.
        if (!_scriptLoaded) {
            applySettings(settings);
        }
        return;
    }
    applySettings(settings);
    applyAnimationScript(members, sceneRoot.get(), characterTrack, cameraTrack);
    _scriptLoaded = true;
}

void Quillmoor::applySettings(const AnimationSettings& settings)
{
    speed = settings.speed;
    timeOffset = settings.timeOffset;
    ticksPerSecond = settings.ticksPerSecond;
}

void Quillmoor::update(float dt)
{
    camera->update(window(), dt);
    advance(dt);
}

void Quillmoor::advance(float dt)
{
    if (paused && !stepOnce) {
        return;
    }
    stepOnce = false;
    const float frameTime = timeline::limitedFrameTime(dt);
    time = frameTime * speed + time;
    updateMusic();
    poseScene();
    followTracks(frameTime);
}

void Quillmoor::updateMusic()
{
    if (const auto volume = timeline::fadeVolume(time)) {
        if (music != nullptr) {
            music->setVolume(*volume);
        }
    } else if (time > timeline::FinaleStart && music != nullptr && music->getVolume() < 0.5f) {
        // The faded first track has nothing left to say: let it go rather than loop unheard.
        Sound* faded = music;
        music = engine->play2D(assetRoot + SecondTrack, false, false, true);
        faded->setIsPaused(true);
        faded->drop();
    } else if (music != nullptr && music->isFinished()) {
        closeWindow();
    }
}

void Quillmoor::poseScene()
{
    poseObjects();
    uploadFrameRecords();
}

void Quillmoor::poseObjects()
{
    sceneRoot->traverse([this](SceneObject* object) { object->updateAnimation(time); });
    collectFrameRecords(*sceneRoot, time, objectRecords, boneMatrices);
}

void Quillmoor::uploadFrameRecords()
{
    glUseProgram(program->_program);
    sceneGpu->upload(objectRecords, boneMatrices);
}

Keyframe Quillmoor::characterPose() const
{
    if (const auto pose = characterTrack.sample(time, false)) {
        return *pose;
    }
    Keyframe rest;
    rest.rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    return rest;
}

void Quillmoor::followTracks(float frameTime)
{
    if (const auto key = cameraTrack.sample(time, true); key && cameraAnimated) {
        camera->applyKeyframe(*key, true);
    }
    particles->update(frameTime, time, characterPose());
}

void Quillmoor::render(float)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
}

void Quillmoor::restart()
{
    time = timeOffset;
    particles->_count = 0;
    paused = false;
    if (music != nullptr) {
        music->setPlayPosition(0);
        music->setIsPaused(false);
    }
}

void Quillmoor::handleKey(const KeyInput& input)
{
    if (input.action != KeyAction::Released) {
        return;
    }
    switch (input.key) {
    case KeyC:
        cameraAnimated = !cameraAnimated;
        setCursorMode();
        break;
    case KeyN:
        stepOnce = true;
        break;
    case KeyP:
        paused = !paused;
        if (music != nullptr) {
            music->setIsPaused(paused);
        }
        break;
    case KeyT:
        std::cout << "Time: " << time << ", Ticks: " << ticksPerSecond * time << std::endl;
        break;
    case KeyX:
        std::cout << ",[" << std::endl
                  << "0," << std::endl
                  << "[ " << camera->_position.x << ", " << camera->_position.y << ", " << camera->_position.z << " ],"
                  << std::endl
                  << "[ " << camera->_pitch * RadiansToNegativeDegrees << ", " << camera->_yaw * RadiansToNegativeDegrees
                  << ", 0 ]," << std::endl
                  << camera->_viewSize << std::endl
                  << "]" << std::endl;
        break;
    case KeyF1:
        restart();
        break;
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
