#include "app/quillmoor.h"

#include "app/musicsettings.h"

#include "engine/assetroot.h"
#include "engine/console.h"
#include "log/log.h"
#include "scene/armatureobject.h"
#include "script/scriptedit.h"
#include "time/showtimeline.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <utility>

namespace {

constexpr float RadiansToNegativeDegrees = -57.29578f;

// Nothing when the wait for the files was given up.
std::unique_ptr<SceneObject> importScene(SceneFiles& files, const std::function<bool()>& stillWanted)
{
    try {
        return files.build(stillWanted);
    } catch (const std::filesystem::filesystem_error& error) {
        Log::error() << "Could not read the scene folder: " << error.what();
        return std::make_unique<SceneObject>("root", glm::mat4(1.0f), nullptr);
    }
}

// W crosses the scene's widest side in about four seconds, whatever its size; an empty
// scene keeps the camera's own speed.
float flySpeedFor(const Box& scene)
{
    if (scene.empty()) {
        return OrthoCamera::DefaultFlySpeed;
    }
    const glm::vec3 size = scene.max - scene.min;
    return std::max(std::max({size.x, size.y, size.z}) / 4.0f, 1.0f);
}

} // namespace

Quillmoor::Quillmoor(int width, int height, bool fullscreen, int samples, DeviceChoice sound, Playback playback)
    : Application(WindowParams{width, height, fullscreen, "Quillmoor", samples}),
      _soundDevice(playback == Playback::Offline ? DeviceChoice::None : sound),
      _playback(playback),
      _sceneFiles(std::make_unique<SceneFiles>(assetRoot() + "objects")),
      _camera(std::make_unique<OrthoCameraAnimated>(glm::vec3(-30.0f, 10.0f, 5.5f),
                                                    ViewBounds{-0.8f, 0.8f, -0.45f, 0.45f}, 0.1f, 100.0f, 60.0f))
{
    // Before anything of the show is said, so that no message of it is wiped.
    console::clear();
    _musicPlan = readMusicPlan(assetRoot() + "settings.ini");
    // The music opens while the window does, and every way out of the start-up finds the
    // sound engine running and stops it in order.
    _transport
        = std::make_unique<Transport>(std::make_unique<Soundtrack>(_soundDevice, assetRoot(), _musicPlan, false));
}

Quillmoor::~Quillmoor()
{
    window().setInputFilter(nullptr);
}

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
    window().addKeyHandler([this](const KeyInput& input) { key(input); });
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
    _shaderWatcher.emplace(std::filesystem::path(shaderFolder()).parent_path().string());
    if (_playback == Playback::Live) {
        _modelPickup = std::make_unique<ModelPickup>(assetRoot());
    }
    if (_playback == Playback::Live && !_transport->soundtrack().hasEngine()) {
        Log::error(Log::Form::AsWritten) << Soundtrack::NoEngineMessage;
    }
    _script = std::make_unique<ScriptSession>(assetRoot(), *_sceneRoot);
    _script->load();
    scriptLoaded();
    // Looked for while the music is heard; a show without a sound device (tests) leaves its
    // settings as they are.
    if (_playback == Playback::Live && _transport->soundtrack().hasEngine()) {
        searchTempos();
    }
    setCursorMode();
    _transport->restart();
    if (GLFWwindow* handle = window().handle()) {
        attachOverlay(handle);
        window().setInputFilter(_overlay.get());
    }
    return Start::Ready;
}

void Quillmoor::attachOverlay(GLFWwindow* window)
{
    _overlay = std::make_unique<Overlay>(window);
}

void Quillmoor::setOverlayShown(bool shown)
{
    if (_overlay) {
        _overlay->setShown(shown);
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
    if (_script->reload()) {
        scriptLoaded();
    }
}

void Quillmoor::remakeScene()
{
    // The bones are numbered again for the new scene; the old one keeps its numbers if it stays.
    std::vector<std::string> oldBoneNames = std::exchange(boneNames, {});
    SceneFiles files(assetRoot() + "objects");
    std::unique_ptr<SceneObject> root = importScene(files, [this] { return stillWanted(); });
    std::unique_ptr<SceneRenderer> renderer = root ? std::make_unique<SceneRenderer>(*root) : nullptr;
    if (!renderer || !renderer->built()) {
        Log::error() << "The scene of " << assetRoot() << "objects could not be made again; the last one plays on.";
        boneNames = std::move(oldBoneNames);
        return;
    }
    auto script = std::make_unique<ScriptSession>(assetRoot(), *root);
    script->load();
    // What refers to the old scene goes before it.
    _script = std::move(script);
    _renderer = std::move(renderer);
    _sceneRoot = std::move(root);
    _camera->setFlySpeed(flySpeedFor(_renderer->bounds()));
    scriptLoaded();
    poseScene(_transport->time());
}

bool Quillmoor::reloadShaders()
{
    std::vector<Shader*> programs = _renderer->programs();
    programs.push_back(&_cameraPath->program());
    const bool rebuilt = _programReload.reload(programs);
    // Whatever this reload read counts as seen, so a save that F5 already built is not built twice.
    if (_shaderWatcher) {
        _shaderWatcher->markSeen();
    }
    return rebuilt;
}

void Quillmoor::scriptLoaded()
{
    const AnimationSettings& settings = _script->settings();
    _renderer->tracksChanged();
    _transport->setLastKeyTime(_script->end());
    // The show's own edits leave the settings file as it was: what follows from it stands, and
    // a bad value is not said again.
    if (_script->settingsRevision() != _settingsApplied) {
        _settingsApplied = _script->settingsRevision();
        // A show that starts past its end would be over before its first frame.
        float offset = settings.timeOffset;
        const double end = _transport->timeline().end();
        if (offset >= end) {
            Log::error() << "timeOffset = " << offset << " in " << assetRoot()
                         << "settings.ini is past the end of the show (" << end << " s); using 0.";
            offset = 0.0f;
        }
        _transport->applySettings(settings.speed, offset, settings.followMusic);
        _tempos = readMusicTempos(assetRoot() + "settings.ini");
    }
    // A show that ends with its script has a grid as long as the script.
    _beatGrid = BeatGrid(_transport->timeline(), _tempos);
}

void Quillmoor::searchTempos()
{
    const std::string settings = assetRoot() + "settings.ini";
    const MusicTimeline& music = _transport->timeline();
    std::vector<TempoSearch::Track> tracks;
    if (music.firstLength() && !namesTempo(settings, "FirstTrack")) {
        tracks.push_back({"FirstTrack", _musicPlan.firstFile});
    }
    if (music.secondLength() && !namesTempo(settings, "SecondTrack")) {
        tracks.push_back({"SecondTrack", _musicPlan.secondFile});
    }
    if (!tracks.empty()) {
        _tempoSearch = std::make_unique<TempoSearch>(assetRoot(), std::move(tracks));
    }
}

void Quillmoor::update(float dt)
{
    _frameTimer.updateStarted();
    follow(std::exchange(_requests, {}));
    _camera->update(window(), dt);
    if (_script->update()) {
        scriptLoaded();
    }
    if (_shaderWatcher && _shaderWatcher->poll()) {
        reloadShaders();
    }
    if (_modelPickup && _modelPickup->poll()) {
        remakeScene();
    }
    if (_tempoSearch && _tempoSearch->written()) {
        _tempos = readMusicTempos(assetRoot() + "settings.ini");
        _beatGrid = BeatGrid(_transport->timeline(), _tempos);
    }
    advance(dt);
    _frameTimer.updateDone();
}

void Quillmoor::advance(float dt)
{
    const std::optional<Transport::Step> step = _transport->advance(dt);
    if (!step) {
        return;
    }
    if (!step->jumped && _transport->ended()) {
        closeWindow();
    }
    pose(*step);
}

void Quillmoor::seek(float time)
{
    _transport->seek(time);
}

void Quillmoor::drawAt(const StepGrid& grid, std::int64_t step)
{
    const float time = _transport->stepTo(grid.time(step), grid.step()).time;
    poseScene(time);
    _renderer->simulateAt(grid, step, emitterPath());
    if (_marks) {
        _marks(FrameMark::Simulated);
    }
    render(0.0f);
}

void Quillmoor::pose(const Transport::Step& step)
{
    poseScene(step.time);
    _renderer->simulate(step.time, step.step, step.jumped, emitterPath());
    if (_marks) {
        _marks(FrameMark::Simulated);
    }
}

void Quillmoor::poseScene(float time)
{
    const auto mark = [this](FrameMark reached) {
        if (_marks) {
            _marks(reached);
        }
    };
    _renderer->pose(time);
    mark(FrameMark::Posed);
    _renderer->upload();
    mark(FrameMark::Uploaded);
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
    view.feetPosition = feet.position + rotateVector(feet.rotation, glm::vec3(0.0f, 0.0f, -1.0f));
    // The overlay's panel is opaque: the rows under it are left out of the scene's draws.
    if (_overlay && _overlay->shown()) {
        view.coveredRows = static_cast<int>(_overlay->coveredHeight());
    }
    return view;
}

void Quillmoor::render(float)
{
    _frameTimer.renderStarted();
    const SceneRenderer::View seen = view();
    _renderer->draw(seen);
    if (cameraPathShown()) {
        _cameraPath->show(_script->cameraTrack(), _script->revision(), _camera->_bounds, selectedCameraKeys());
        _cameraPath->draw(seen.viewProjection);
    }
    if (_overlay && _overlay->shown()) {
        // Made when first shown: decoding the music for it is wasted on a show that never is.
        if (!_waveform) {
            _waveform = _capturedMusic ? std::make_unique<Waveform>(*_capturedMusic)
                                       : std::make_unique<Waveform>(assetRoot(), _musicPlan, _script->end());
        }
        _requests = _overlay->build(overlayState());
        _overlay->draw();
    }
    _frameTimer.renderDone();
}

bool Quillmoor::cameraPathShown() const
{
    return !_cameraAnimated && _cameraPath && (_playback == Playback::Live || (_overlay && _overlay->shown()));
}

std::vector<std::size_t> Quillmoor::selectedCameraKeys() const
{
    std::vector<std::size_t> selected;
    if (!_overlay || _script->cameraMember().empty()) {
        return selected;
    }
    const std::vector<ScriptRow>& rows = _script->rows();
    const std::vector<float>& times = _script->cameraTrack().times;
    for (const KeyRef key : _overlay->selection().keys()) {
        if (key.row >= rows.size() || rows[key.row].clips() || rows[key.row].track.member != _script->cameraMember()
            || key.index >= rows[key.row].ticks.size()) {
            continue;
        }
        // The row lists the keys as the file does, the track in time order: the key is found by its time.
        const auto time = static_cast<float>(rows[key.row].ticks[key.index] / _script->ticksPerSecond());
        const auto at
            = std::find_if(times.begin(), times.end(), [time](float t) { return std::abs(t - time) < 1e-4f; });
        if (at != times.end()) {
            selected.push_back(static_cast<std::size_t>(at - times.begin()));
        }
    }
    return selected;
}

OverlayState Quillmoor::overlayState() const
{
    const ShowClock& clock = _transport->clock();
    OverlayState state;
    state.time = clock.time();
    state.ticksPerSecond = _script->ticksPerSecond();
    state.end = _transport->timeline().end();
    state.fadeStart = _musicPlan.fadeStart;
    state.finaleStart = _musicPlan.finaleStart;
    state.paused = clock.paused();
    state.speed = clock.speed();
    state.maximumSpeed = MaximumSpeed;
    state.cameraKeys = _script->cameraTrack().times;
    state.characterKeys = _script->characterTrack().times;
    state.clipStarts = _script->clipStarts();
    if (_waveform) {
        state.waveform = _waveform->peaks();
        state.waveformBucket = Waveform::BucketSeconds;
    }
    state.frames = &_frameTimer.times();
    state.canUndo = _script->canUndo();
    state.canRedo = _script->canRedo();
    state.rows = &_script->rows();
    state.grid = &_beatGrid;
    state.script = _script->text();
    state.cameraMember = _script->cameraMember();
    state.clipNames = &_script->clipNames();
    state.shaderProblem = shaderProblem();
    return state;
}

void Quillmoor::follow(const OverlayRequests& requests)
{
    if (requests.togglePause) {
        _transport->togglePause();
    }
    if (requests.speed) {
        _transport->setSpeed(*requests.speed);
    }
    if (requests.seek) {
        seek(*requests.seek);
    }
    if (requests.placeCameraKey) {
        placeKey(false);
    }
    if (requests.undo && _script->undo()) {
        scriptLoaded();
    }
    if (requests.redo && _script->redo()) {
        scriptLoaded();
    }
    followTracks(requests.tracks);
}

void Quillmoor::followTracks(const TracksRequests& requests)
{
    if (requests.seek) {
        seek(*requests.seek);
    }
    // Asked every frame: the rows are copied only for an edit, a long script's every key.
    if (!_overlay || (!requests.move && !requests.remove && !requests.change)) {
        return;
    }
    KeySelection& selection = _overlay->selection();
    // The rows as they were when the keys were picked; a load replaces them.
    const std::vector<ScriptRow> rows = _script->rows();
    if (requests.move) {
        std::vector<std::pair<ScriptTrack, double>> landed;
        const auto move
            = [&](std::string_view text) { return moveSelected(text, rows, selection, *requests.move, landed); };
        if (_script->edit(move, "move the keys")) {
            selection.reselect(_script->rows(), landed);
            scriptLoaded();
        }
    }
    if (requests.remove) {
        const auto remove = [&](std::string_view text) { return deleteSelected(text, rows, selection); };
        if (_script->edit(remove, "delete the keys")) {
            selection.clear();
            scriptLoaded();
        }
    }
    if (requests.change && requests.change->first.row < rows.size()) {
        // Named apart, not bound: the lambda below captures them, which clang 14 refuses for bindings.
        const auto& key = requests.change->first;
        const auto& values = requests.change->second;
        const ScriptTrack track = rows[key.row].track;
        const auto change = [&](std::string_view text) { return changeEntry(text, track, key.index, values); };
        if (_script->edit(change, "change the key")) {
            if (values.ticks) {
                selection.reselect(_script->rows(), {{track, *values.ticks}});
            }
            scriptLoaded();
        }
    }
}

double Quillmoor::keyTicks(bool free) const
{
    double seconds = _transport->time();
    if (!free) {
        seconds = _beatGrid.nearestBeat(seconds).value_or(seconds);
    }
    // Whole ticks, or the beat's own time where it falls between two.
    const double exact = seconds * _script->ticksPerSecond();
    return free || _beatGrid.empty() ? std::round(exact) : std::round(exact * 100.0) / 100.0;
}

void Quillmoor::placeKey(bool free)
{
    const std::optional<std::pair<KeyRef, EntryChange>> inspected
        = _overlay && _overlay->shown() ? _overlay->inspected() : std::nullopt;
    if (!inspected || !placesKeyInTrack(_script->rows(), inspected->first, _script->cameraMember())) {
        placeCameraKey(free);
        return;
    }
    // A key of another object selected: its values, as the inspector holds them, at the current time.
    const ScriptTrack track = _script->rows()[inspected->first.row].track;
    EntryChange values = inspected->second;
    values.ticks = keyTicks(free);
    const auto insert = [&](std::string_view text) { return insertEntryLike(text, track, values, ""); };
    if (_script->edit(insert, "place the key")) {
        _overlay->selection().reselect(_script->rows(), {{track, *values.ticks}});
        scriptLoaded();
    }
}

void Quillmoor::placeCameraKey(bool free)
{
    const double ticks = keyTicks(free);
    const std::string key = keyframeText(ticks, _camera->_position, _camera->_pitch * RadiansToNegativeDegrees,
                                         _camera->_yaw * RadiansToNegativeDegrees, _camera->_viewSize);
    if (_script->placeCameraKey(ticks, key)) {
        scriptLoaded();
    }
}

void Quillmoor::key(const KeyInput& input)
{
    act(_keys.action(input));
}

void Quillmoor::act(ShowAction action)
{
    const float time = _transport->time();
    switch (action) {
    case ShowAction::None:
        break;
    case ShowAction::ToggleOverlay:
        if (_overlay) {
            _overlay->setShown(!_overlay->shown());
        }
        break;
    case ShowAction::ToggleCamera:
        _cameraAnimated = !_cameraAnimated;
        setCursorMode();
        break;
    case ShowAction::StepOnce:
        _transport->stepOnce();
        break;
    case ShowAction::TogglePause:
        _transport->togglePause();
        break;
    case ShowAction::PrintTime:
        Log::info() << "Time: " << time << ", Ticks: " << _script->ticksPerSecond() * time;
        break;
    case ShowAction::PrintCameraPose:
        Log::info() << ",[\n"
                    << "0,\n"
                    << "[ " << _camera->_position.x << ", " << _camera->_position.y << ", " << _camera->_position.z
                    << " ],\n"
                    << "[ " << _camera->_pitch * RadiansToNegativeDegrees << ", "
                    << _camera->_yaw * RadiansToNegativeDegrees << ", 0 ],\n"
                    << _camera->_viewSize << "\n"
                    << "]";
        break;
    case ShowAction::PlaceCameraKey:
    case ShowAction::PlaceCameraKeyFreely:
        placeKey(action == ShowAction::PlaceCameraKeyFreely);
        break;
    case ShowAction::Undo:
        if (_script->undo()) {
            scriptLoaded();
        }
        break;
    case ShowAction::Redo:
        if (_script->redo()) {
            scriptLoaded();
        }
        break;
    case ShowAction::DeleteKeys:
        if (_overlay && _overlay->shown() && !_overlay->selection().empty()) {
            TracksRequests remove;
            remove.remove = true;
            followTracks(remove);
        }
        break;
    case ShowAction::Restart:
        _transport->restart();
        break;
    case ShowAction::SeekBack:
        seek(time - SeekStep);
        break;
    case ShowAction::SeekForward:
        seek(time + SeekStep);
        break;
    case ShowAction::LongSeekBack:
        seek(time - LongSeekStep);
        break;
    case ShowAction::LongSeekForward:
        seek(time + LongSeekStep);
        break;
    case ShowAction::ReloadScript:
        reloadScript();
        break;
    case ShowAction::ReloadShaders:
        reloadShaders();
        break;
    }
}
