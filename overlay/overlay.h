#pragma once

#include "engine/picturetexture.h"
#include "engine/window.h"
#include "overlay/frametimes.h"
#include "overlay/outlinepanel.h"
#include "overlay/overlaypictures.h"
#include "overlay/trackspanel.h"

#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct GLFWwindow;

// What the overlay shows of the show this frame.
struct OverlayState {
    float time = 0.0f;
    float ticksPerSecond = 24.0f;
    double end = 1.0;
    double fadeStart = 0.0;
    double finaleStart = 0.0;
    bool paused = false;
    float speed = 1.0f;
    // The fastest speed the field takes.
    float maximumSpeed = 100.0f;
    std::span<const float> cameraKeys;
    std::span<const float> characterKeys;
    std::span<const float> clipStarts;
    // Peaks of the music, one per `waveformBucket` seconds from time 0; empty while unknown.
    std::span<const float> waveform;
    double waveformBucket = 1.0;
    const FrameTimes* frames = nullptr;
    bool canUndo = false;
    bool canRedo = false;
    // The script's tracks and the music's beats; no rows of tracks without them.
    const std::vector<ScriptRow>* rows = nullptr;
    const BeatGrid* grid = nullptr;
    std::string_view script;
    std::string cameraMember;
    const std::map<std::string, std::vector<std::string>>* clipNames = nullptr;
    // Why the show's programs were not all rebuilt, the compiler's lines; empty when they were.
    std::string_view shaderProblem;
    // The scene's objects for the outline; no outline without them.
    const std::vector<OutlineEntry>* outline = nullptr;
};

// What the author asked for through the overlay this frame.
struct OverlayRequests {
    std::optional<float> seek;
    bool togglePause = false;
    std::optional<float> speed;
    bool placeKey = false;
    bool undo = false;
    bool redo = false;
    TracksRequests tracks;
    OutlineRequests outline;
};

// The authoring overlay drawn over the show with Dear ImGui: a timeline along the bottom to
// scrub, with the music's waveform and the script's keys on it, and the frame times. While the
// pointer or the keyboard is on it, the show's own handlers do not see the input.
class Overlay : public InputFilter {
public:
    // Height in pixels of the panel along the bottom of the window; it is opaque, so whatever
    // lies under it need not be drawn.
    static constexpr float PanelHeight = 150.0f;
    // Room left and right of the timeline inside the panel.
    static constexpr float Margin = 12.0f;

    explicit Overlay(GLFWwindow* window);
    ~Overlay() override;
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    bool shown() const { return _shown; }
    void setShown(bool shown);

    // Lays out this frame's overlay; call `draw` after it.
    OverlayRequests build(const OverlayState& state);
    // Draws what `build` laid out into the bound framebuffer.
    void draw();

    // Where `time` lies on a timeline `width` pixels wide starting at `left`, for a show `end`
    // seconds long.
    static float timelineX(double time, double end, float left, float width);
    // m:ss.ff
    static std::string clockText(double seconds);

    // Where the last `build` laid the timeline, in window pixels from the left and the top.
    struct Area {
        float left = 0.0f;
        float width = 0.0f;
        float top = 0.0f;
        float bottom = 0.0f;
    };
    const Area& timelineArea() const { return _area; }
    // Pixels along the bottom of the window the overlay covers opaquely: its panel and the
    // rows of tracks above it.
    float coveredHeight() const { return _covered; }
    KeySelection& selection() { return _tracks.selection(); }
    const KeySelection& selection() const { return _tracks.selection(); }
    std::optional<std::pair<KeyRef, EntryChange>> inspected() const { return _tracks.inspected(); }
    // A script was put in place: the keys on the timeline, the rows and the inspector are
    // made again from the next state built; nothing else makes them again.
    void scriptChanged()
    {
        _drawnMarks.scriptChanged();
        _tracks.scriptChanged();
    }
    // The outline of the scene's objects, at the right of the picture, opened by its button.
    bool outlineShown() const { return _outlineShown; }
    void setOutlineShown(bool shown) { _outlineShown = shown; }
    OutlinePanel& outline() { return _outline; }

    bool takeKey(int key, int scancode, int action, int mods) override;
    bool takeMouseButton(int button, int action, int mods) override;
    bool takeScroll(double xOffset, double yOffset) override;
    void character(unsigned int codepoint) override;

private:
    // K places a key of the inspected track rather than the camera's: a key of another track
    // is selected alone.
    bool placesObjectKey(const OverlayState& state) const;
    // The panel along the bottom of a window `width` wide whose bottom edge is at `bottom`.
    void panel(const OverlayState& state, float width, float bottom, OverlayRequests& requests);
    void controls(const OverlayState& state, OverlayRequests& requests);
    void speedField(const OverlayState& state, OverlayRequests& requests);
    // The rows of tracks standing on `bottom`, when the script has any; the height they take.
    float trackRows(const OverlayState& state, float width, float bottom, TracksRequests& requests);
    void timeline(const OverlayState& state, OverlayRequests& requests);
    void frameGraphs(const OverlayState& state);
    void shaderProblem(std::string_view problem);

    GLFWwindow* _window;
    bool _shown = false;
    float _speedField = 1.0f;
    // Why the last speed entered was not taken; shown beside the field until it is edited again.
    std::string _speedProblem;
    // This Dear ImGui reads keys as held or not at the start of a frame: a key pressed and let
    // go between two frames, as Enter is when frames are slow, would never be seen, and a
    // field being typed into would keep every key. So a key's second change before a frame
    // waits for the next one, and all the input after it with it, in order: a frame sees the
    // keys, the modifiers and the characters as they were typed, one step at a time.
    struct InputEvent {
        int key;
        int scancode;
        int action;
        int mods;
        unsigned int character; // 0: a key event
    };
    bool changesAKeyAgain(const InputEvent& event) const;
    void pass(const InputEvent& event);
    void feed(const InputEvent& event);
    void passWaitingInput();
    std::vector<int> _changedSinceFrame;
    std::deque<InputEvent> _waiting;
    // Keys whose press the overlay took, so that their releases are its too.
    std::vector<int> _takenKeys;
    Area _area;
    Picture _timelinePicture;
    DrawnMarks _drawnMarks;
    std::optional<PictureTexture> _timelineTexture;
    Picture _graphPicture;
    std::optional<PictureTexture> _graphTexture;
    TracksPanel _tracks;
    OutlinePanel _outline;
    bool _outlineShown = false;
    float _covered = PanelHeight;
};
