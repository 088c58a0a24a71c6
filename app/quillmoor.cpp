/*
 * Runs the show frame by frame and joins its units. In live play update acts on the overlay's
 * requests and on saved files, then advance follows the script, moves the transport and poses the
 * scene; render draws it and collects the overlay's next requests. A capture uses drawAt instead,
 * which steps along a fixed grid and draws at once. A new script reaches the renderer, transport,
 * settings, beats and overlay through followScript alone, which compares revisions. init makes the
 * units in the order they depend on each other, and remakeScene replaces those tied to the scene.
 */
#include "app/quillmoor.h"

#include "app/pointerview.h"
#include "app/scenemaking.h"
#include "engine/assetroot.h"
#include "log/log.h"

#include <GLFW/glfw3.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

// The plan is read from _settings, so _settings must stay declared before _musicPlan in the class.
// Offline playback overrides the chosen sound device with none.
Quillmoor::Quillmoor(ShowSettings settings, int width, int height, bool fullscreen, int samples, DeviceChoice sound,
                     Playback playback)
    : Application(WindowParams{width, height, fullscreen, "Quillmoor", samples}),
      _soundDevice(playback == Playback::Offline ? DeviceChoice::None : sound),
      _playback(playback),
      _settings(std::move(settings)),
      _musicPlan(_settings.settings().music()),
      _sceneFiles(std::make_unique<SceneFiles>(assetRoot() + "objects")),
      _camera(std::make_unique<OrthoCameraAnimated>(glm::vec3(-30.0f, 10.0f, 5.5f),
                                                    ViewBounds{-0.8f, 0.8f, -0.45f, 0.45f}, 0.1f, 100.0f, 60.0f)),
      _overlay(assetRoot(), _musicPlan)
{
    // The music opens while the window does, and every way out of the start-up finds the
    // sound engine running and stops it in order.
    _transport
        = std::make_unique<Transport>(std::make_unique<Soundtrack>(_soundDevice, assetRoot(), _musicPlan, false));
}

// The window belongs to the base class and outlives _overlay, so it must let go of the filter
// before the members are destroyed.
Quillmoor::~Quillmoor()
{
    window().setInputFilter(nullptr);
}

// Failed means a program did not build, Stopped that no scene came back from the import, Ready
// that the show can run.
Application::Start Quillmoor::init()
{
    // The scene cannot be drawn without its program: found out before waiting for the models.
    if (!getShader("phongPhong")->built()) {
        return Start::Failed;
    }
    // Escape and the close button act while the models are read; the show's own keys are
    // handled only once there is a show for them.
    _sceneRoot = importScene(*_sceneFiles, [this] { return stillWanted(); });
    _sceneFiles.reset();
    if (!_sceneRoot) {
        return Start::Stopped;
    }
    // key() goes through _controls, which makeAuthoring fills further down, so no window event may
    // be delivered before that.
    window().addKeyHandler([this](const KeyInput& input) { key(input); });
    window().addMouseHandler([this](const MouseInput& input) { pointer(input); });
    _camera->registerInput(window());

    _renderer = std::make_unique<SceneRenderer>(*_sceneRoot);
    if (!_renderer->built()) {
        return Start::Failed;
    }
    _camera->setFlySpeed(flySpeedFor(_renderer->bounds()));
    _cameraPath = std::make_unique<CameraPathRenderer>();
    if (!_cameraPath->built()) {
        return Start::Failed;
    }
    _selection = std::make_unique<SelectionRenderer>();
    if (!_selection->built()) {
        return Start::Failed;
    }
    // parent_path turns x/shaders/ into x/shaders but x/shaders into x, so the folder watched
    // depends on whether shaderFolder() ends in a slash.
    _shaders.watch(std::filesystem::path(shaderFolder()).parent_path().string());
    if (_playback == Playback::Live) {
        _modelPickup = std::make_unique<ModelPickup>(assetRoot());
    }
    if (_playback == Playback::Live && !_transport->soundtrack().hasEngine()) {
        Log::error(Log::Form::AsWritten) << Soundtrack::NoEngineMessage;
    }
    _script = std::make_unique<ScriptSession>(assetRoot(), *_sceneRoot, [this] { return _settings.read(); });
    // The order is fixed: makeAuthoring takes the session, and followScript hands the beats to the
    // authoring made there.
    _script->load();
    makeAuthoring();
    followScript();
    // Looked for while the music is heard; a show without a sound device (tests) leaves its
    // settings as they are.
    if (_playback == Playback::Live && _transport->soundtrack().hasEngine()) {
        _settings.searchTempos(_transport->timeline());
    }
    setCursorMode();
    _transport->restart();
    if (GLFWwindow* handle = window().handle()) {
        attachOverlay(handle);
        window().setInputFilter(_overlay.overlay());
    }
    return Start::Ready;
}

void Quillmoor::makeAuthoring()
{
    _authoring = std::make_unique<Authoring>(*_script, *_transport, *_camera, *_sceneRoot);
    // At start-up this runs before the overlay is attached, and attachOverlay passes it on again.
    // After remakeScene the overlay is already there, and this line is what gives it to the new
    // authoring.
    _authoring->setOverlay(_overlay.overlay());
    _viewEditing = std::make_unique<ViewEditing>(*_authoring, *_camera, *_renderer);
    ShowControls::Show show;
    show.toggleOverlay = [this] { setOverlayShown(!_overlay.shown()); };
    show.toggleCamera = [this] {
        _cameraAnimated = !_cameraAnimated;
        setCursorMode();
    };
    show.reloadScript = [this] { reloadScript(); };
    show.reloadShaders = [this] { reloadShaders(); };
    _controls = std::make_unique<ShowControls>(*_transport, *_authoring, std::move(show));
    _overlayFeed = std::make_unique<OverlayFeed>(*_transport, *_script, *_authoring, _musicPlan, _frameTimer);
}

void Quillmoor::attachOverlay(GLFWwindow* window)
{
    _overlay.attach(window);
    if (_authoring) {
        _authoring->setOverlay(_overlay.overlay());
    }
}

void Quillmoor::setCursorMode()
{
    if (GLFWwindow* handle = window().handle()) {
        glfwSetInputMode(handle, GLFW_CURSOR, _cameraAnimated ? GLFW_CURSOR_HIDDEN : GLFW_CURSOR_NORMAL);
    }
}

void Quillmoor::closeWindow()
{
    if (GLFWwindow* handle = window().handle()) {
        glfwSetWindowShouldClose(handle, GLFW_TRUE);
    }
}

void Quillmoor::reloadScript()
{
    _script->reload();
}

// Makes the new scene and its script session completely before touching the old ones, so returning
// early leaves the show as it was.
void Quillmoor::remakeScene()
{
    std::optional<MadeScene> scene = makeSceneAgain(assetRoot() + "objects", [this] { return stillWanted(); });
    if (!scene) {
        return;
    }
    auto script = std::make_unique<ScriptSession>(assetRoot(), *scene->root, [this] { return _settings.read(); });
    script->load();
    // What refers to the old scene goes before it.
    _overlayFeed.reset();
    _controls.reset();
    _viewEditing.reset();
    _authoring.reset();
    // The old session goes while its scene still exists; the renderer below is likewise replaced
    // before the root it draws.
    _script = std::move(script);
    // A new session's revision could equal the one last followed, and followScript would then skip
    // it.
    _followedRevision = NoneFollowed;
    _renderer = std::move(scene->renderer);
    _sceneRoot = std::move(scene->root);
    makeAuthoring();
    _camera->setFlySpeed(flySpeedFor(_renderer->bounds()));
    followScript();
    // Poses the new scene at the kept time right away, as a transport that yields no step would
    // leave it unposed.
    poseScene(_transport->time());
}

// Only programs in this list are rebuilt, so a new renderer with a program of its own has to be
// added here.
bool Quillmoor::reloadShaders()
{
    std::vector<Shader*> programs = _renderer->programs();
    programs.push_back(&_cameraPath->program());
    programs.push_back(&_selection->program());
    return _shaders.reload(programs);
}

// Cheap to call each frame: it returns at once unless the revision has changed. It needs the
// renderer and the authoring to exist.
void Quillmoor::followScript()
{
    if (_script->revision() == _followedRevision) {
        return;
    }
    _followedRevision = _script->revision();
    _renderer->tracksChanged();
    _followerMarks(Follower::Renderer);
    _transport->repose();
    // The script's end goes in before the settings are followed, and the beats are worked out
    // after both, because they are read from the resulting timeline.
    _transport->setLastKeyTime(_script->end());
    _settings.follow(*_transport);
    _followerMarks(Follower::Transport);
    // A show that ends with its script has a grid as long as the script.
    _authoring->setBeats(_settings.beats(_transport->timeline()));
    _followerMarks(Follower::Beats);
    _authoring->scriptChanged();
    // Null until the overlay is attached, as on the first call from init.
    if (Overlay* overlay = _overlay.overlay()) {
        overlay->scriptChanged();
        _followerMarks(Follower::Overlay);
    }
}

void Quillmoor::update(float dt)
{
    _frameTimer.updateStarted();
    // Takes the requests and leaves an empty set, so a click is acted on once even if the next
    // render does not draw the overlay.
    _controls->follow(std::exchange(_requests, {}));
    _camera->update(window(), dt);
    if (_shaders.saved()) {
        reloadShaders();
    }
    if (_modelPickup && _modelPickup->poll()) {
        remakeScene();
    }
    if (_settings.tempoFound()) {
        _authoring->setBeats(_settings.beats(_transport->timeline()));
    }
    advance(dt);
    _frameTimer.updateDone();
}

// Follows the script before the clock moves, so the step is taken and posed with the new tracks
// and end.
void Quillmoor::advance(float dt)
{
    _script->update();
    followScript();
    // No step means no new time to show: the last pose stays.
    const std::optional<Transport::Step> step = _transport->advance(dt);
    if (!step) {
        return;
    }
    // Closes the window when the show plays to its end, but not when a jump lands there, so the
    // author can seek to the end and look.
    if (!step->jumped && _transport->ended()) {
        closeWindow();
    }
    pose(*step);
}

// Moves only the transport; the scene is posed when advance next gets a step from it.
void Quillmoor::seek(float time)
{
    _transport->seek(time);
}

// Draws one grid step for a capture. The particles are simulated from the grid and the step
// number, not from the time passed since the last call, and the scene is posed at the time the
// transport reports back.
void Quillmoor::drawAt(const StepGrid& grid, std::int64_t step)
{
    const float time = _transport->stepTo(grid.time(step), grid.step()).time;
    poseScene(time);
    _renderer->simulateAt(grid, step, emitterPath());
    _marks(FrameMark::Simulated);
    render(0.0f);
}

void Quillmoor::pose(const Transport::Step& step)
{
    poseScene(step.time);
    _renderer->simulate(step.time, step.step, step.jumped, emitterPath());
    _marks(FrameMark::Simulated);
}

void Quillmoor::poseScene(float time)
{
    _renderer->pose(time);
    _marks(FrameMark::Posed);
    _renderer->upload();
    _marks(FrameMark::Uploaded);
    // The free camera is left where the author put it, and so is the scripted one when the track
    // gives no key for this time.
    if (const auto key = _script->cameraTrack().sample(time, true); key && _cameraAnimated) {
        _camera->applyKeyframe(*key, true);
    }
}

EmitterPath Quillmoor::emitterPath() const
{
    return [this](float time) { return _script->characterPose(time); };
}

SceneRenderer::View Quillmoor::view() const
{
    SceneRenderer::View view;
    view.viewProjection = _camera->_projection * _camera->_view;
    view.cameraPosition = _camera->_position;
    const Keyframe feet = _script->characterPose(_transport->time());
    // The feet lie one unit along the character's own downward axis: unrotated at (2, 3, 1), they
    // are at (2, 3, 0).
    view.feetPosition = feet.position + rotateVector(feet.rotation, glm::vec3(0.0f, 0.0f, -1.0f));
    // The overlay's panel is opaque: the rows under it are left out of the scene's draws.
    view.coveredRows = _overlay.coveredRows();
    return view;
}

void Quillmoor::render(float)
{
    _frameTimer.renderStarted();
    const SceneRenderer::View seen = view();
    _renderer->draw(seen);
    if (cameraPathShown()) {
        _cameraPath->show(_script->cameraTrack(), _followedRevision, _camera->_bounds,
                          _authoring->selectedCameraKeys());
        _cameraPath->draw(seen.viewProjection);
    }
    const std::optional<ViewEditing::View> editing = editingView();
    // A preview that changes something asks the transport to repose, so that the scene is posed
    // again in a later frame.
    if (_viewEditing->preview(editing)) {
        _transport->repose();
    }
    if (editing || _overlay.shown()) {
        if (const std::optional<SelectionMarks> marks = _viewEditing->marks(_transport->time(), editing)) {
            _selection->draw(seen.viewProjection, *marks);
        }
    }
    if (_overlay.shown()) {
        // Kept for the next update, so that nothing the overlay asks for changes the show in the
        // middle of a draw.
        _requests = _overlay.draw(*_overlayFeed, _script->end(), shaderProblem());
    }
    _frameTimer.renderDone();
}

// Never with the scripted camera. With the free one, live play shows the path at once and an
// offline show only under its overlay.
bool Quillmoor::cameraPathShown() const
{
    return !_cameraAnimated && _cameraPath && (_playback == Playback::Live || _overlay.shown());
}

OverlayState Quillmoor::overlayState() const
{
    return _overlayFeed->state(_overlay.waveform(), shaderProblem());
}

void Quillmoor::pointer(const MouseInput& input)
{
    const std::optional<ViewEditing::View> view = editingView();
    // When the editing takes the input, the camera is told to hold its turning, so one drag does
    // not both move an object and swing the view.
    if (view && _viewEditing->pointer(input, *view)) {
        _camera->holdTurning();
    }
}

// None while the scripted camera runs, which turns off picking, previews and dragging together.
std::optional<ViewEditing::View> Quillmoor::editingView()
{
    if (_cameraAnimated) {
        return std::nullopt;
    }
    return pointerView(window(), *_sceneRoot, _transport->time());
}

void Quillmoor::key(const KeyInput& input)
{
    _controls->act(_keys.action(input));
}
