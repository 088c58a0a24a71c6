#include "overlay/overlay.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr ImU32 FadeMark = IM_COL32(255, 170, 40, 255);
constexpr ImU32 FinaleMark = IM_COL32(255, 64, 64, 255);
constexpr ImU32 NowLine = IM_COL32(255, 255, 255, 255);
// A value the overlay could not take, beside its field.
const ImVec4 ProblemColour(1.0f, 0.45f, 0.2f, 1.0f);

constexpr ImGuiWindowFlags Fixed = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse
                                   | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar
                                   | ImGuiWindowFlags_NoScrollWithMouse;

// Each frame-time graph is this many pixels wide, with this much room between two.
constexpr int GraphWidth = 200;
constexpr int GraphGap = 8;

// A mark two pixels wide on whole pixels: a plain rectangle, where an anti-aliased line would
// be a textured quad two pixels wider.
void mark(ImDrawList* draw, float x, float top, float bottom, ImU32 colour)
{
    draw->AddRectFilled({x - 1.0f, top}, {x + 1.0f, bottom}, colour);
}

ImTextureID textureId(const PictureTexture& texture)
{
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.id()));
}

// Puts `picture` on the GPU, into `texture` when it has the picture's size, else into a new one.
void upload(const Picture& picture, std::optional<PictureTexture>& texture, const char* label)
{
    const auto width = static_cast<std::uint32_t>(picture.width);
    const auto height = static_cast<std::uint32_t>(picture.height);
    if (!texture || texture->width() != width || texture->height() != height) {
        texture.emplace(width, height);
        texture->setLabel(label);
    }
    texture->replace(picture.pixels);
}

// A button that can be pressed only while `enabled`; whether it was pressed.
bool buttonIf(const char* label, bool enabled)
{
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button(label);
    ImGui::EndDisabled();
    return pressed;
}

} // namespace

Overlay::Overlay(GLFWwindow* window) : _window(window)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Nothing is written into the show's folder.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    // The window hands over input through its filter: the show decides who sees it.
    ImGui_ImplGlfw_InitForOpenGL(window, false);
    ImGui_ImplOpenGL3_Init("#version 450 core");
}

Overlay::~Overlay()
{
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

float Overlay::timelineX(double time, double end, float left, float width)
{
    return left + static_cast<float>(timelineShare(time, end) * width);
}

std::string Overlay::clockText(double seconds)
{
    const double clamped = std::max(seconds, 0.0);
    const auto hundredths = static_cast<long long>(std::floor(clamped * 100.0 + 1e-6));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return text;
}

bool Overlay::placesObjectKey(const OverlayState& state) const
{
    const std::optional<std::pair<KeyRef, EntryChange>> key = inspected();
    return key && state.rows != nullptr && placesKeyInTrack(*state.rows, key->first, state.cameraMember);
}

OverlayRequests Overlay::build(const OverlayState& state)
{
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    OverlayRequests requests;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    shaderProblem(state.shaderProblem);
    panel(state, display.x, display.y, requests);
    _covered = PanelHeight + trackRows(state, display.x, display.y - PanelHeight, requests.tracks);
    if (_outlineShown && state.outline != nullptr) {
        _outline.build(*state.outline, display.x, display.y - _covered, requests.outline);
    }
    ImGui::Render();
    passWaitingInput();
    return requests;
}

void Overlay::panel(const OverlayState& state, float width, float bottom, OverlayRequests& requests)
{
    // Opaque, so that the show need not draw the scene under it.
    ImGui::SetNextWindowPos({0.0f, bottom - PanelHeight});
    ImGui::SetNextWindowSize({width, PanelHeight});
    ImGui::SetNextWindowBgAlpha(1.0f);
    ImGui::Begin("Timeline", nullptr, Fixed | ImGuiWindowFlags_NoTitleBar);
    controls(state, requests);
    ImGui::SameLine();
    frameGraphs(state);
    ImGui::NewLine();
    timeline(state, requests);
    ImGui::End();
}

void Overlay::controls(const OverlayState& state, OverlayRequests& requests)
{
    if (ImGui::Button(state.paused ? "Play" : "Pause")) {
        requests.togglePause = true;
    }
    ImGui::SameLine();
    const std::string beat = state.grid != nullptr ? state.grid->text(state.time) : std::string();
    ImGui::Text("%s  tick %.0f%s%s", clockText(state.time).c_str(), std::floor(state.time * state.ticksPerSecond),
                beat.empty() ? "" : "  bar ", beat.c_str());
    ImGui::SameLine();
    speedField(state, requests);
    ImGui::SameLine();
    if (ImGui::Button(placesObjectKey(state) ? "Place key here (K)###place" : "Place camera here (K)###place")) {
        requests.placeKey = true;
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(state.outline == nullptr);
    ImGui::Checkbox("Outline", &_outlineShown);
    ImGui::EndDisabled();
    ImGui::SameLine();
    requests.undo = buttonIf("Undo (Ctrl+Z)", state.canUndo);
    ImGui::SameLine();
    requests.redo = buttonIf("Redo (Ctrl+Y)", state.canRedo);
}

void Overlay::speedField(const OverlayState& state, OverlayRequests& requests)
{
    ImGui::SetNextItemWidth(70.0f);
    if (!ImGui::IsItemActive()) {
        _speedField = state.speed;
    }
    if (ImGui::InputFloat("speed", &_speedField, 0.0f, 0.0f, "%.2f", ImGuiInputTextFlags_EnterReturnsTrue)) {
        if (std::isfinite(_speedField) && _speedField > 0.0f && _speedField <= state.maximumSpeed) {
            requests.speed = _speedField;
            _speedProblem.clear();
        } else {
            char text[96];
            std::snprintf(text, sizeof text, "not taken: the speed must be above 0 and at most %g", state.maximumSpeed);
            _speedProblem = text;
        }
    }
    if (ImGui::IsItemActivated()) {
        _speedProblem.clear();
    }
    if (!_speedProblem.empty()) {
        ImGui::SameLine();
        ImGui::TextColored(ProblemColour, "%s", _speedProblem.c_str());
    }
}

float Overlay::trackRows(const OverlayState& state, float width, float bottom, TracksRequests& requests)
{
    if (state.rows == nullptr || state.rows->empty() || state.grid == nullptr) {
        return 0.0f;
    }
    TracksView view;
    view.rows = state.rows;
    view.grid = state.grid;
    view.script = state.script;
    view.cameraMember = state.cameraMember;
    view.clipNames = state.clipNames;
    view.ticksPerSecond = state.ticksPerSecond;
    view.end = state.end;
    view.time = state.time;
    const float height = _tracks.height(state.rows->size());
    _tracks.build(view, bottom - height, width, requests);
    return height;
}

bool Overlay::changesAKeyAgain(const InputEvent& event) const
{
    return event.character == 0 && event.action != GLFW_REPEAT
           && std::find(_changedSinceFrame.begin(), _changedSinceFrame.end(), event.key) != _changedSinceFrame.end();
}

void Overlay::pass(const InputEvent& event)
{
    if (event.character != 0) {
        ImGui_ImplGlfw_CharCallback(_window, event.character);
        return;
    }
    ImGui_ImplGlfw_KeyCallback(_window, event.key, event.scancode, event.action, event.mods);
    if (_shown && event.action != GLFW_REPEAT) {
        _changedSinceFrame.push_back(event.key);
    }
}

void Overlay::feed(const InputEvent& event)
{
    // Only a shown overlay is built each frame, so only its input can wait for one.
    if (!_shown) {
        pass(event);
        return;
    }
    if (_waiting.empty() && !changesAKeyAgain(event)) {
        pass(event);
    } else if (event.character != 0 || event.action != GLFW_REPEAT) {
        // A held key's repeats mean nothing to this Dear ImGui, which repeats by itself.
        _waiting.push_back(event);
    }
}

void Overlay::passWaitingInput()
{
    // Between frames, where Dear ImGui takes input: within one, it holds the modifiers it read
    // at its start and the modifier keys as they are now to be the same, and stops the show
    // when they differ.
    _changedSinceFrame.clear();
    while (!_waiting.empty() && !changesAKeyAgain(_waiting.front())) {
        pass(_waiting.front());
        _waiting.pop_front();
    }
}

void Overlay::timeline(const OverlayState& state, OverlayRequests& requests)
{
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::GetContentRegionAvail();
    const float left = std::round(origin.x);
    const float width = std::max(std::round(size.x), 1.0f);
    const float top = std::round(origin.y);
    const float bottom = top + std::max(std::round(size.y), 1.0f);
    _area = {left, width, top, bottom};
    ImGui::InvisibleButton("scrub", {width, bottom - top});
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsItemActivated() || (ImGui::IsItemActive() && io.MouseDelta.x != 0.0f)) {
        double seconds = std::clamp(static_cast<double>((io.MousePos.x - left) / width), 0.0, 1.0) * state.end;
        // On the beat, unless Alt places it freely.
        if (state.grid != nullptr && !io.KeyAlt) {
            seconds = state.grid->nearestBeat(seconds).value_or(seconds);
        }
        requests.seek = static_cast<float>(seconds);
    }

    // The waveform and the keys change only with the script and the music: drawn into a
    // picture once, then shown as one quad in every frame.
    const TimelineMarks marks{state.end,        state.waveform,      state.waveformBucket,
                              state.cameraKeys, state.characterKeys, state.clipStarts};
    const int pictureWidth = static_cast<int>(width);
    const int pictureHeight = static_cast<int>(bottom - top);
    if (_drawnMarks.changedBy(marks, pictureWidth, pictureHeight)) {
        drawTimeline(_timelinePicture, marks, pictureWidth, pictureHeight);
        upload(_timelinePicture, _timelineTexture, "overlay timeline");
        _drawnMarks.remember(marks, pictureWidth, pictureHeight);
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddImage(textureId(*_timelineTexture), {left, top}, {left + width, bottom});
    // A short show of its own ends before the moments the shipped one has.
    if (state.fadeStart < state.end) {
        mark(draw, std::round(timelineX(state.fadeStart, state.end, left, width)), top, bottom, FadeMark);
    }
    if (state.finaleStart < state.end) {
        mark(draw, std::round(timelineX(state.finaleStart, state.end, left, width)), top, bottom, FinaleMark);
    }
    mark(draw, std::round(timelineX(state.time, state.end, left, width)), top, bottom, NowLine);
}

void Overlay::shaderProblem(std::string_view problem)
{
    if (problem.empty()) {
        return;
    }
    // At the top, clear of the panel, and never in the way of the pointer.
    ImGui::SetNextWindowPos({Margin, Margin});
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("Shader problem", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
                     | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_AlwaysAutoResize
                     | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::TextColored(ProblemColour, "The shaders were not all rebuilt; the last good programs draw on:");
    ImGui::TextUnformatted(problem.data(), problem.data() + problem.size());
    ImGui::End();
}

void Overlay::frameGraphs(const OverlayState& state)
{
    if (state.frames == nullptr) {
        return;
    }
    // Right-aligned in the row of buttons, never over them.
    const float height = ImGui::GetFrameHeight();
    const float graphsWidth = 3.0f * GraphWidth + 2.0f * GraphGap;
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const ImVec2 origin{std::round(std::max(after.x + 16.0f, right - graphsWidth)), std::round(after.y)};

    const FrameTimes& frames = *state.frames;
    drawFrameGraphs(_graphPicture, frames, GraphWidth, static_cast<int>(height), GraphGap);
    upload(_graphPicture, _graphTexture, "overlay frame times");
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddImage(textureId(*_graphTexture), origin, {origin.x + graphsWidth, origin.y + height});

    const FrameTimes::Frame last = frames.size() > 0 ? frames[frames.size() - 1] : FrameTimes::Frame{};
    const float textTop = origin.y + (height - ImGui::GetFontSize()) / 2.0f;
    // A dark shadow keeps the figures readable where the graph's line runs behind them.
    const auto label = [draw, textTop](float left, const char* text) {
        draw->AddText({left + 1.0f, textTop + 1.0f}, IM_COL32_BLACK, text);
        draw->AddText({left, textTop}, IM_COL32_WHITE, text);
    };
    char text[64];
    std::snprintf(text, sizeof text, "frame %.1f ms  %.1f fps", last.whole,
                  last.whole > 0.0f ? 1000.0f / last.whole : 0.0f);
    label(origin.x + 4.0f, text);
    std::snprintf(text, sizeof text, "update %.2f ms", last.update);
    label(origin.x + GraphWidth + GraphGap + 4.0f, text);
    std::snprintf(text, sizeof text, "render %.1f ms", last.render);
    label(origin.x + 2.0f * (GraphWidth + GraphGap) + 4.0f, text);
}

void Overlay::draw()
{
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Overlay::setShown(bool shown)
{
    _shown = shown;
    if (!shown) {
        // No frame will come for them now.
        _changedSinceFrame.clear();
        for (const InputEvent& event : std::exchange(_waiting, {})) {
            pass(event);
        }
        _changedSinceFrame.clear();
    }
}

bool Overlay::takeKey(int key, int scancode, int action, int mods)
{
    feed({key, scancode, action, mods, 0});
    // Keys are the overlay's only while something is typed into it; its own key always
    // reaches the show. A key whose press the overlay took is its own until let go: Escape
    // leaves the field as it goes down, and its release must not end the show.
    const auto taken = std::find(_takenKeys.begin(), _takenKeys.end(), key);
    if (action == GLFW_RELEASE && taken != _takenKeys.end()) {
        _takenKeys.erase(taken);
        return true;
    }
    const bool take = _shown && key != GLFW_KEY_F3 && ImGui::GetIO().WantTextInput;
    if (take && action == GLFW_PRESS && taken == _takenKeys.end()) {
        _takenKeys.push_back(key);
    }
    return take;
}

bool Overlay::takeMouseButton(int button, int action, int mods)
{
    ImGui_ImplGlfw_MouseButtonCallback(_window, button, action, mods);
    return _shown && ImGui::GetIO().WantCaptureMouse;
}

bool Overlay::takeScroll(double xOffset, double yOffset)
{
    ImGui_ImplGlfw_ScrollCallback(_window, xOffset, yOffset);
    return _shown && ImGui::GetIO().WantCaptureMouse;
}

void Overlay::character(unsigned int codepoint)
{
    feed({0, 0, 0, 0, codepoint});
}
