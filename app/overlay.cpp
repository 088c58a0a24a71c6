/*
 * Builds the authoring overlay with Dear ImGui: a panel along the bottom with buttons, a speed
 * field and a scrubbable timeline, and a graph of frame times at the top right. build lays out one
 * frame from an OverlayState and changes nothing in the show; what the user asked for comes back
 * as OverlayRequests. draw then puts that finished frame on the screen, so build has to come
 * first. Input arrives through the take functions, which feed ImGui and tell the caller whether
 * the overlay keeps the event. timelineX is the one mapping from seconds to pixels, shared by the
 * marks and the playhead.
 */
#include "app/overlay.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr ImU32 Wave = IM_COL32(90, 130, 190, 255);
constexpr ImU32 FadeMark = IM_COL32(255, 170, 40, 255);
constexpr ImU32 FinaleMark = IM_COL32(255, 64, 64, 255);
constexpr ImU32 NowLine = IM_COL32(255, 255, 255, 255);
// Camera keys have a row to themselves, while character keys and clip starts share the row below,
// so those two colours have to stay easy to tell apart.
constexpr ImU32 CameraKey = IM_COL32(250, 220, 60, 255);
constexpr ImU32 CharacterKey = IM_COL32(90, 220, 110, 255);
constexpr ImU32 ClipStart = IM_COL32(80, 210, 230, 255);

// Both windows are placed and sized anew on each build, so the user can neither move nor resize
// them.
constexpr ImGuiWindowFlags Fixed = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse
                                   | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar
                                   | ImGuiWindowFlags_NoScrollWithMouse;

// Draws one vertical line per time between top and bottom. A time outside 0 to end is drawn at the
// nearer edge, because timelineX clamps it.
void marks(ImDrawList* draw, std::span<const float> times, double end, float left, float width, float top, float bottom,
           ImU32 colour)
{
    for (const float time : times) {
        // Rounded to a whole pixel, so that marks for the same time line up across the rows and
        // with the playhead.
        const float x = std::round(Overlay::timelineX(time, end, left, width));
        draw->AddLine({x, top}, {x, bottom}, colour, 2.0f);
    }
}

} // namespace

// Needs the window's GL context current, since the OpenGL backend is set up here. The ImGui
// context comes first because both backends store their state in it.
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

// Takes things down in the reverse order of the constructor: the backends still use the ImGui
// context while they shut down.
Overlay::~Overlay()
{
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

float Overlay::timelineX(double time, double end, float left, float width)
{
    const double share = end > 0.0 ? std::clamp(time / end, 0.0, 1.0) : 0.0;
    return left + static_cast<float>(share * width);
}

// Writes minutes:seconds.hundredths, cut off and not rounded: 83.456 becomes 8345 hundredths and
// reads 1:23.45. Negative times read 0:00.00.
std::string Overlay::clockText(double seconds)
{
    const double clamped = std::max(seconds, 0.0);
    // The small addition makes up for binary fractions: 0.29 * 100 comes out just under 29, and
    // floor alone would show 28.
    const auto hundredths = static_cast<long long>(std::floor(clamped * 100.0 + 1e-6));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return text;
}

// Runs a whole ImGui frame, from NewFrame to Render, without drawing to the screen. A request is
// set only in the frame in which its control was used.
OverlayRequests Overlay::build(const OverlayState& state)
{
    // The backends go before ImGui::NewFrame: the GLFW one supplies the display size and input
    // that the new frame, and the placing of the windows below, rely on.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    OverlayRequests requests;
    const ImVec2 display = ImGui::GetIO().DisplaySize;

    ImGui::SetNextWindowPos({0.0f, display.y - PanelHeight});
    ImGui::SetNextWindowSize({display.x, PanelHeight});
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("Timeline", nullptr, Fixed | ImGuiWindowFlags_NoTitleBar);
    if (ImGui::Button(state.paused ? "Play" : "Pause")) {
        requests.togglePause = true;
    }
    ImGui::SameLine();
    ImGui::Text("%s  tick %.0f", clockText(state.time).c_str(), std::floor(state.time * state.ticksPerSecond));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70.0f);
    if (!ImGui::IsItemActive()) {
        _speedField = state.speed;
    }
    // The field returns true only on Enter, so a half-typed number is not sent. Zero, negative and
    // non-finite values make no request.
    if (ImGui::InputFloat("speed", &_speedField, 0.0f, 0.0f, "%.2f", ImGuiInputTextFlags_EnterReturnsTrue)
        && std::isfinite(_speedField) && _speedField > 0.0f) {
        requests.speed = _speedField;
    }
    ImGui::SameLine();
    if (ImGui::Button("Place camera here (K)")) {
        requests.placeCameraKey = true;
    }
    ImGui::SameLine();
    // A disabled button never reports a click, so undo is asked for only when there is something
    // to undo. BeginDisabled and EndDisabled have to stay paired whatever the state.
    ImGui::BeginDisabled(!state.canUndo);
    if (ImGui::Button("Undo (Ctrl+Z)")) {
        requests.undo = true;
    }
    ImGui::EndDisabled();
    timeline(state, requests);
    ImGui::End();

    frameGraph(state);
    ImGui::Render();
    return requests;
}

// Called between Begin and End of the panel, because it fills the space left in that window and
// draws into its draw list. Later lines cover earlier ones, so the order of drawing matters.
void Overlay::timeline(const OverlayState& state, OverlayRequests& requests)
{
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::GetContentRegionAvail();
    const float left = origin.x;
    // At least one pixel each way: ImGui refuses an invisible button of size zero, and the width
    // is a divisor below.
    const float width = std::max(size.x, 1.0f);
    const float top = origin.y;
    const float bottom = origin.y + std::max(size.y, 1.0f);
    _area = {left, width, top, bottom};
    ImGui::InvisibleButton("scrub", {width, bottom - top});
    const ImGuiIO& io = ImGui::GetIO();
    // Seeks on the press and then only when the pointer moves sideways, so holding the button
    // still does not ask again each frame. With width 800 and end 120, a pointer 200 pixels from
    // the left asks for 30 s.
    if (ImGui::IsItemActivated() || (ImGui::IsItemActive() && io.MouseDelta.x != 0.0f)) {
        requests.seek = static_cast<float>((io.MousePos.x - left) / width * state.end);
    }

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float keyRows = 20.0f;
    const float waveTop = top + 4.0f;
    const float waveBottom = bottom - keyRows - 4.0f;
    const float middle = (waveTop + waveBottom) / 2.0f;
    if (!state.waveform.empty()) {
        for (int column = 0; column < static_cast<int>(width); ++column) {
            const double from = static_cast<double>(column) / width * state.end;
            const double to = static_cast<double>(column + 1) / width * state.end;
            auto first = static_cast<std::size_t>(from / state.waveformBucket);
            // The extra one keeps at least one bucket in each column when buckets are wider than
            // pixels. With 1000 columns, 100 s and buckets of 0.5 s, column 13 covers 1.3 to 1.4
            // s: first is 2 and last is 3. The minimum stops at the end of the music, so later
            // columns keep a peak of 0.
            const auto last = std::min(static_cast<std::size_t>(to / state.waveformBucket) + 1, state.waveform.size());
            float peak = 0.0f;
            for (; first < last; ++first) {
                peak = std::max(peak, state.waveform[first]);
            }
            const float half = peak * (waveBottom - waveTop) / 2.0f;
            const float x = left + static_cast<float>(column) + 0.5f;
            // The added pixel leaves a thin line where the peak is 0.
            draw->AddLine({x, middle - half}, {x, middle + half + 1.0f}, Wave);
        }
    }
    const float cameraRow = bottom - keyRows;
    const float characterRow = bottom - keyRows / 2.0f;
    marks(draw, state.cameraKeys, state.end, left, width, cameraRow, characterRow - 1.0f, CameraKey);
    marks(draw, state.characterKeys, state.end, left, width, characterRow, bottom, CharacterKey);
    // Starts four pixels lower than the character keys, so a key at the same time still shows
    // above the clip start.
    marks(draw, state.clipStarts, state.end, left, width, characterRow + 4.0f, bottom, ClipStart);
    const float fade = std::round(timelineX(state.fadeStart, state.end, left, width));
    const float finale = std::round(timelineX(state.finaleStart, state.end, left, width));
    draw->AddLine({fade, top}, {fade, bottom}, FadeMark, 2.0f);
    draw->AddLine({finale, top}, {finale, bottom}, FinaleMark, 2.0f);
    const float now = std::round(timelineX(state.time, state.end, left, width));
    // Drawn last, so the playhead stays visible over every other mark.
    draw->AddLine({now, top}, {now, bottom}, NowLine, 2.0f);
}

void Overlay::frameGraph(const OverlayState& state)
{
    if (state.frames == nullptr) {
        return;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({display.x - 330.0f, 10.0f});
    ImGui::SetNextWindowSize({320.0f, 120.0f});
    ImGui::SetNextWindowBgAlpha(0.8f);
    ImGui::Begin("Frame times", nullptr, Fixed);
    const FrameTimes& frames = *state.frames;
    const auto plot = [&frames](const char* label, float FrameTimes::Frame::*field) {
        // Sized for a full history: this relies on frames.size() never exceeding
        // FrameTimes::Count.
        float values[FrameTimes::Count];
        // The scale starts at 1 ms, so an empty or very fast history still has a range to plot
        // against.
        float highest = 1.0f;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            values[i] = frames[i].*field;
            highest = std::max(highest, values[i]);
        }
        const float last = frames.size() > 0 ? frames[frames.size() - 1].*field : 0.0f;
        char overlay[48];
        std::snprintf(overlay, sizeof overlay, "%s %.1f ms", label, last);
        ImGui::PlotLines("##plot", values, static_cast<int>(frames.size()), 0, overlay, 0.0f, highest, {300.0f, 24.0f});
    };
    // The three plots share the label ##plot, so each needs an ID scope of its own for ImGui to
    // tell them apart.
    ImGui::PushID("whole");
    plot("frame", &FrameTimes::Frame::whole);
    ImGui::PopID();
    ImGui::PushID("update");
    plot("update", &FrameTimes::Frame::update);
    ImGui::PopID();
    ImGui::PushID("render");
    plot("render", &FrameTimes::Frame::render);
    ImGui::PopID();
    ImGui::End();
}

// Draws what the last build made, into the framebuffer bound now.
void Overlay::draw()
{
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// The three take functions pass the event to ImGui even while the overlay is hidden, so that it
// does not miss a release and believe a key or button is still held. The result is true when the
// show should not see the event, which a hidden overlay never asks for.
bool Overlay::takeKey(int key, int scancode, int action, int mods)
{
    ImGui_ImplGlfw_KeyCallback(_window, key, scancode, action, mods);
    // Keys are the overlay's only while something is typed into it; its own key always
    // reaches the show.
    return _shown && key != GLFW_KEY_F3 && ImGui::GetIO().WantTextInput;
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
    ImGui_ImplGlfw_CharCallback(_window, codepoint);
}
