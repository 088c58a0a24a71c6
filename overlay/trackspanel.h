#pragma once

#include "engine/picturetexture.h"
#include "overlay/overlaypictures.h"
#include "overlay/ruler.h"
#include "overlay/trackspicture.h"
#include "script/scriptedit.h"
#include "script/scriptrows.h"
#include "time/beatgrid.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the rows of tracks show this frame.
struct TracksView {
    const std::vector<ScriptRow>* rows = nullptr;
    const BeatGrid* grid = nullptr;
    // The script as loaded, for the inspector's values.
    std::string_view script;
    std::string cameraMember;
    // The clips each member's model has, for the inspector to offer.
    const std::map<std::string, std::vector<std::string>>* clipNames = nullptr;
    double ticksPerSecond = 24.0;
    double end = 1.0;
    double time = 0.0;
};

// What the author did to the keys this frame.
struct TracksRequests {
    std::optional<float> seek;
    // Ticks to move every selected key by.
    std::optional<double> move;
    bool remove = false;
    std::optional<std::pair<KeyRef, EntryChange>> change;
};

// A row for each track of the script above the overlay's timeline, foldable, with its keys
// to select (a click, Shift-click or a box) and drag in time (snapped to the beat unless Alt
// is held), and an inspector with the selected key's values as fields
// (Enter writes them).
class TracksPanel {
public:
    // Pixels the panel takes for `rows` rows as they are folded.
    float height(std::size_t rows);
    // Lays out the panel between `top` and `top + height(...)` of a window `width` wide.
    void build(const TracksView& view, float top, float width, TracksRequests& requests);

    // The key the inspector shows and the values in its fields as they stand, typed or not
    // (no ticks); none unless one key is selected.
    std::optional<std::pair<KeyRef, EntryChange>> inspected() const;

    KeySelection& selection() { return _selection; }
    const KeySelection& selection() const { return _selection; }

    // A script was put in place: the rows are drawn again, the inspector's fields filled again
    // (unless being typed into) and the selection keeps only keys the rows still have.
    void scriptChanged();

private:
    struct Drag {
        float startX = 0.0f;
        float startY = 0.0f;
        std::optional<KeyRef> held;
        double delta = 0.0;
    };
    void rows(const TracksView& view, TracksRequests& requests);
    // Where the rows lie this frame; their height in pixels.
    int layOut(const TracksView& view);
    // The labels, which fold their rows.
    void labels(const std::vector<ScriptRow>& rows, float left);
    // The rows' picture made again when what it shows changed.
    void drawPicture(const TracksView& view);
    // Pressing, dragging and letting go over the rows, `height` pixels high.
    void pointer(const TracksView& view, float height, TracksRequests& requests);
    void press(const TracksView& view, TracksRequests& requests);
    // The selected keys drawn where the drag would put them, the held one on the nearest beat.
    void drag(const TracksView& view);
    void release(const TracksView& view, TracksRequests& requests);
    // The rows a box from `low` to `high` (window pixels) spans: none when first > last.
    std::pair<std::size_t, std::size_t> rowsWithin(std::size_t rows, float low, float high) const;
    // The ruler of seconds and bars above the rows, its marks as drawn with the rows' picture.
    float rulerHeight() const;
    void ruler(float left, float top) const;
    void inspector(const TracksView& view, TracksRequests& requests);
    // The inspector's fields filled from the entry of `key` in the script.
    void fillFields(const TracksView& view, KeyRef key);
    // True when a value was entered (Enter) or picked.
    static bool numberField(const char* label, double& value);
    bool clipField(const TracksView& view, const std::string& member);
    EntryChange fieldValues(bool clips) const;
    std::optional<KeyRef> keyAt(const TracksView& view, float x, float y) const;
    double ticksAt(const TracksView& view, float x) const;
    // The wheel over the rows at `x`: a zoom or a scroll of their span.
    void zoom(const TracksView& view, float x);

    std::vector<bool> _folded;
    KeySelection _selection;
    std::optional<Drag> _drag;
    // The part of the show the rows span; the whole show until the author zooms.
    TimeSpan _span;
    bool _zoomed = false;
    // Where the rows' picture lies in the window, in pixels.
    float _left = 0.0f;
    float _top = 0.0f;
    float _width = 1.0f;
    std::vector<int> _tops;
    Picture _picture;
    std::optional<PictureTexture> _texture;
    // What the picture was drawn from: the script is told by scriptChanged.
    bool _scriptDrawn = false;
    std::vector<bool> _drawnFolded;
    std::uint64_t _drawnSelection = 0;
    int _drawnWidth = 0;
    TimeSpan _drawnSpan;
    RulerMarks _rulerMarks;
    bool _hasGrid = false;
    // The inspector's fields, the key they were filled from, and whether that is a clip entry;
    // false once a script was put in place.
    std::optional<KeyRef> _inspected;
    bool _inspectedClips = false;
    bool _inspectorFilled = false;
    std::array<double, 8> _fields{};
    int _move = 0;
    std::string _clip;
    bool _loops = false;
};
