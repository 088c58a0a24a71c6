/*
 * Builds an ImGui window that draws script tracks as rows of keys and turns the author's input on
 * them into a TracksRequests; the script itself is not changed here. A build sizes the fold flags,
 * lays out the rows, redraws the cached picture if its inputs changed, handles the pointer, then
 * shows the inspector. The layout sets _left, _top, _width, _tops and _span, which tie pixels to
 * time for the later steps, so it must run before them. A press starts _drag, later frames update
 * it, and the release turns it into a move, a box selection or a seek.
 */
#include "overlay/trackspanel.h"

#include "overlay/ruler.h"
#include "overlay/trackspicture.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr float LabelWidth = 150.0f;
constexpr float RightMargin = 12.0f;
// A press this close to a key (pixels) takes the key.
constexpr float KeyReach = 4.0f;
// A press that moves less than this far (pixels) is a click.
constexpr float ClickSlack = 3.0f;
constexpr ImU32 Ghost = IM_COL32(255, 255, 255, 140);
constexpr ImU32 BoxColour = IM_COL32(255, 255, 255, 90);
constexpr ImU32 NowLine = IM_COL32(255, 255, 255, 255);
// A notch of the wheel makes the rows' span this many times shorter or longer, or scrolls
// it by this share of its length.
constexpr double ZoomStep = 1.25;
constexpr double ScrollShare = 0.1;

constexpr ImU32 RulerText = IM_COL32(200, 200, 200, 255);
constexpr ImU32 RulerTick = IM_COL32(150, 160, 180, 255);
// Pixels a ruler label keeps to itself: "12:34.5" and a little air.
constexpr int RulerLabelGap = 56;

// The combo's index is kept in _move and cast to and from Interpolation, so the order here must
// follow that type's values.
const char* const MoveNames[] = {"(as before)", "linear", "step", "smooth"};

std::string rowLabel(const ScriptRow& row, bool folded)
{
    return std::string(folded ? "+ " : "- ") + row.track.member + (row.clips() ? " clips" : "");
}

} // namespace

// Also fits _folded to the row count, new rows starting open, so it must run before _folded is
// indexed by row. Folding goes by row index, not by the track's name.
float TracksPanel::height(std::size_t rows)
{
    _folded.resize(rows, false);
    int rowsHeight = 0;
    TrackLayout::rowTops(_folded, rowsHeight);
    const ImGuiStyle& style = ImGui::GetStyle();
    return rulerHeight() + static_cast<float>(rowsHeight) + ImGui::GetFrameHeight() + 3.0f * style.WindowPadding.y
           + style.ItemSpacing.y;
}

float TracksPanel::rulerHeight() const
{
    // A line of seconds, and one of bars below it once the music has a tempo.
    return ImGui::GetTextLineHeight() * (_hasGrid ? 2.0f : 1.0f);
}

// Each mark gets a tick in the lower half of its line and its label just right of it. A label that
// would pass the right edge is left out but its tick stays: at column 580 of 600, one 30 pixels
// wide would end at 612.
void TracksPanel::ruler(float left, float top) const
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float line = ImGui::GetTextLineHeight();
    const auto markLine = [&](const std::vector<RulerMark>& marks, float lineTop) {
        for (const RulerMark& mark : marks) {
            const float x = left + static_cast<float>(mark.column);
            draw->AddLine({x, lineTop + line * 0.5f}, {x, lineTop + line}, RulerTick);
            if (static_cast<float>(mark.column) + ImGui::CalcTextSize(mark.label.c_str()).x + 2.0f <= _width) {
                draw->AddText({x + 2.0f, lineTop}, RulerText, mark.label.c_str());
            }
        }
    };
    markLine(_rulerMarks.seconds, top);
    markLine(_rulerMarks.bars, top + line);
}

// The share is clamped, so a pointer dragged past either side counts as the span's first or last
// moment. With _left 150, _width 600, a span of 0 to 10 s and 24 ticks a second, x = 450 gives 5
// s, or 120 ticks.
double TracksPanel::ticksAt(const TracksView& view, float x) const
{
    return _span.timeAt(std::clamp(static_cast<double>((x - _left) / _width), 0.0, 1.0)) * view.ticksPerSecond;
}

// Finds the one open row under y and returns its nearest key within KeyReach, if there is one.
// Folded rows give no key, so their keys can't be grabbed.
std::optional<KeyRef> TracksPanel::keyAt(const TracksView& view, float x, float y) const
{
    const std::vector<ScriptRow>& rows = *view.rows;
    for (std::size_t row = 0; row < rows.size() && row < _tops.size(); ++row) {
        const float top = _top + static_cast<float>(_tops[row]);
        const float bottom
            = top + static_cast<float>(_folded[row] ? TrackLayout::FoldedHeight : TrackLayout::RowHeight);
        if (y < top || y >= bottom || _folded[row]) {
            continue;
        }
        std::optional<KeyRef> nearest;
        float distance = KeyReach;
        for (std::size_t i = 0; i < rows[row].ticks.size(); ++i) {
            const double seconds = rows[row].ticks[i] / view.ticksPerSecond;
            if (!_span.contains(seconds)) {
                continue;
            }
            const float keyX = _left + static_cast<float>(_span.share(seconds)) * _width;
            // The reach shrinks to the best distance so far: with keys at 100 and 105, a press at
            // 103 first takes the one 3 away, then the one 2 away. On a tie the later key wins.
            if (std::abs(keyX - x) <= distance) {
                distance = std::abs(keyX - x);
                nearest = KeyRef{row, i};
            }
        }
        return nearest;
    }
    return std::nullopt;
}

// Height comes first because it sizes _folded for the rows. The rows come before the inspector, so
// a key clicked this frame is the one the inspector reads.
void TracksPanel::build(const TracksView& view, float top, float width, TracksRequests& requests)
{
    const std::vector<ScriptRow>& rows = *view.rows;
    const float panelHeight = height(rows.size());
    ImGui::SetNextWindowPos({0.0f, top});
    ImGui::SetNextWindowSize({width, panelHeight});
    ImGui::SetNextWindowBgAlpha(1.0f);
    ImGui::Begin("Tracks", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
                     | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar
                     | ImGuiWindowFlags_NoScrollWithMouse);
    this->rows(view, requests);
    inspector(view, requests);
    ImGui::End();
}

// One notch up multiplies the span's length by 1 / 1.25 = 0.8, so 10 s become 8 s. A sideways
// notch of +1 moves the span earlier by a tenth of the length it had before any zoom.
void TracksPanel::zoom(const TracksView& view, float x)
{
    const ImGuiIO& io = ImGui::GetIO();
    // The wheel zooms about the time under the pointer; with Shift, or sideways, it scrolls.
    const float sideways = io.KeyShift ? io.MouseWheel + io.MouseWheelH : io.MouseWheelH;
    const float wheel = io.KeyShift ? 0.0f : io.MouseWheel;
    if (wheel == 0.0f && sideways == 0.0f) {
        return;
    }
    const double pointer = ticksAt(view, x) / view.ticksPerSecond;
    _span = _span.zoomed(pointer, std::pow(ZoomStep, -static_cast<double>(wheel)), view.end)
                .scrolled(-sideways * ScrollShare * (_span.to - _span.from), view.end);
    // The exact comparison works because TimeSpan::zoomed returns precisely 0 to end when it is
    // zoomed all the way out.
    _zoomed = _span.to - _span.from < view.end;
}

// Only lowers flags; the next build does the work, when it has the new rows and script in its
// view.
void TracksPanel::scriptChanged()
{
    _scriptDrawn = false;
    _inspectorFilled = false;
}

// Reads the ImGui cursor, so it must run while that still stands at the panel's top left. _hasGrid
// is set before rulerHeight() is asked, since a second ruler line pushes the rows down.
int TracksPanel::layOut(const TracksView& view)
{
    // A zoomed span stays within a show that a reload made shorter; zoomed all the way out,
    // the rows follow the show's whole length again.
    _span = _zoomed ? _span.scrolled(0.0, view.end) : TimeSpan{0.0, view.end};
    int rowsHeight = 0;
    _tops = TrackLayout::rowTops(_folded, rowsHeight);
    _hasGrid = !view.grid->empty();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Whole pixels keep the picture's columns in line with the screen's. The width is at least 1
    // because ticksAt divides by it.
    _left = std::round(origin.x + LabelWidth);
    _top = std::round(origin.y + rulerHeight());
    _width = std::max(std::round(ImGui::GetContentRegionAvail().x - LabelWidth - RightMargin), 1.0f);
    return rowsHeight;
}

// Lays a button over each row's label area that flips its fold flag. A folded row is too thin for
// text and shows none, but keeps its button so that it can be opened again.
void TracksPanel::labels(const std::vector<ScriptRow>& rows, float left)
{
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const float rowTop = _top + static_cast<float>(_tops[row]);
        const float rowHeight = static_cast<float>(_folded[row] ? TrackLayout::FoldedHeight : TrackLayout::RowHeight);
        ImGui::SetCursorScreenPos({left, rowTop});
        // The buttons share the name "fold"; the row number on the ID stack tells them apart.
        ImGui::PushID(static_cast<int>(row));
        if (ImGui::InvisibleButton("fold", {LabelWidth - 8.0f, rowHeight})) {
            _folded[row] = !_folded[row];
        }
        ImGui::PopID();
        if (!_folded[row]) {
            draw->AddText({left, rowTop - 1.0f}, IM_COL32(220, 220, 220, 255), rowLabel(rows[row], false).c_str());
        }
    }
}

// Drawing the rows and uploading the texture is skipped while the remembered inputs are unchanged.
// The selection is compared by its change count rather than key by key.
void TracksPanel::drawPicture(const TracksView& view)
{
    const int pictureWidth = static_cast<int>(_width);
    if (_scriptDrawn && pictureWidth == _drawnWidth && _folded == _drawnFolded
        && _selection.changes() == _drawnSelection && _span == _drawnSpan) {
        return;
    }
    drawTrackRows(_picture, *view.rows, _folded, _selection, *view.grid, view.ticksPerSecond, _span, pictureWidth,
                  view.cameraMember);
    // Made along with the picture, from the same span and width, so the ruler can't drift from the
    // rows.
    _rulerMarks = rulerMarks(_span, pictureWidth, *view.grid, RulerLabelGap);
    if (_picture.width > 0 && _picture.height > 0) {
        const auto w = static_cast<std::uint32_t>(_picture.width);
        const auto h = static_cast<std::uint32_t>(_picture.height);
        // The texture is made anew only when its size changes, as on folding or resizing;
        // otherwise its pixels are replaced in place.
        if (!_texture || _texture->width() != w || _texture->height() != h) {
            _texture.emplace(w, h);
            _texture->setLabel("overlay tracks");
        }
        _texture->replace(_picture.pixels);
    }
    _scriptDrawn = true;
    _drawnWidth = pictureWidth;
    _drawnFolded = _folded;
    _drawnSelection = _selection.changes();
    _drawnSpan = _span;
}

void TracksPanel::rows(const TracksView& view, TracksRequests& requests)
{
    // Must come before drawPicture, which sets the flag again. Without it the selection could
    // point at keys the new script no longer has, and the drag and the inspector index the rows by
    // it unchecked.
    if (!_scriptDrawn) {
        _selection.keepWithin(*view.rows);
    }
    // Taken before the labels move the ImGui cursor.
    const float rulerTop = std::round(ImGui::GetCursorScreenPos().y);
    const float labelLeft = ImGui::GetCursorScreenPos().x;
    const int rowsHeight = layOut(view);
    labels(*view.rows, labelLeft);
    drawPicture(view);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float bottom = _top + static_cast<float>(rowsHeight);
    ruler(_left, rulerTop);
    if (_texture && rowsHeight > 0) {
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(_texture->id())), {_left, _top},
                       {_left + _width, bottom});
    }
    // Checked first because share() clamps: a time outside the span would otherwise show as a line
    // at the edge.
    if (_span.contains(view.time)) {
        const float now = std::round(_left + static_cast<float>(_span.share(view.time)) * _width);
        draw->AddRectFilled({now - 1.0f, _top}, {now + 1.0f, bottom}, NowLine);
    }
    pointer(view, static_cast<float>(rowsHeight), requests);
    // Puts the cursor back below the rows, where the inspector's line begins.
    ImGui::SetCursorScreenPos({labelLeft, bottom + ImGui::GetStyle().ItemSpacing.y});
}

// One invisible button over the picture receives the mouse. ImGui keeps it active while the mouse
// button is down, so a drag goes on outside the rows. It is at least 1 pixel high because ImGui
// rejects an item of zero size.
void TracksPanel::pointer(const TracksView& view, float height, TracksRequests& requests)
{
    ImGui::SetCursorScreenPos({_left, _top});
    ImGui::InvisibleButton("keys", {_width, std::max(height, 1.0f)});
    // No zoom during a drag: _drag keeps its start in pixels, which would mean another time once
    // the span changed.
    if (ImGui::IsItemHovered() && !_drag) {
        zoom(view, ImGui::GetIO().MousePos.x);
    }
    if (ImGui::IsItemActivated()) {
        press(view, requests);
    }
    if (_drag && ImGui::IsItemActive()) {
        drag(view);
    }
    if (_drag && ImGui::IsItemDeactivated()) {
        release(view, requests);
        _drag.reset();
    }
}

// Records where the press began and which key it took, if one was in reach. A press off the keys
// selects nothing yet; release decides between a click and a box.
void TracksPanel::press(const TracksView& view, TracksRequests& requests)
{
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 mouse = io.MousePos;
    _drag = Drag{mouse.x, mouse.y, keyAt(view, mouse.x, mouse.y), 0.0};
    if (!_drag->held) {
        return;
    }
    // A plain press on a key already selected leaves the selection alone, so that a whole group
    // can be dragged by one of its keys.
    if (!_selection.contains(*_drag->held) || io.KeyShift) {
        _selection.click(*_drag->held, io.KeyShift);
    }
    // A Shift-click may have taken the key out of the selection. It is then not held, and the drag
    // goes on as one begun off the keys.
    if (!_selection.contains(*_drag->held)) {
        _drag->held.reset();
    } else {
        const KeyRef held = *_drag->held;
        requests.seek = static_cast<float>((*view.rows)[held.row].ticks[held.index] / view.ticksPerSecond);
    }
}

// Shows only a preview: a box when no key is held, else marks where the selected keys would land.
// The rows' ticks stay as they are and _drag->delta keeps the distance for release.
void TracksPanel::drag(const TracksView& view)
{
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 mouse = io.MousePos;
    // Sideways and vertical distance are added, so 2 pixels right and 1 down already make a drag.
    const bool moved = std::abs(mouse.x - _drag->startX) + std::abs(mouse.y - _drag->startY) >= ClickSlack;
    if (!moved) {
        return;
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (!_drag->held) {
        draw->AddRect({std::min(_drag->startX, mouse.x), std::min(_drag->startY, mouse.y)},
                      {std::max(_drag->startX, mouse.x), std::max(_drag->startY, mouse.y)}, BoxColour);
        return;
    }
    const std::vector<ScriptRow>& rows = *view.rows;
    // The held key lands on the nearest beat; the others keep their distance to it.
    const double anchor = rows[_drag->held->row].ticks[_drag->held->index];
    double earliest = anchor;
    for (const KeyRef key : _selection.keys()) {
        earliest = std::min(earliest, rows[key.row].ticks[key.index]);
    }
    // Both ends go through ticksAt, so the distance follows the zoom: over 600 pixels for 10 s at
    // 24 ticks a second, 30 pixels are 0.5 s, or 12 ticks.
    const double raw = ticksAt(view, mouse.x) - ticksAt(view, _drag->startX);
    _drag->delta = snappedDelta(anchor, raw, earliest, view.ticksPerSecond, *view.grid, io.KeyAlt);
    for (const KeyRef key : _selection.keys()) {
        const double seconds = (rows[key.row].ticks[key.index] + _drag->delta) / view.ticksPerSecond;
        // share() clamps, so a key that would land outside the span has its mark at the edge.
        const float x = std::round(_left + static_cast<float>(_span.share(seconds)) * _width);
        const float rowTop = _top + static_cast<float>(_tops[key.row]);
        draw->AddRectFilled({x - 1.0f, rowTop}, {x + 2.0f, rowTop + TrackLayout::RowHeight}, Ghost);
    }
    const std::string beat = view.grid->text((anchor + _drag->delta) / view.ticksPerSecond);
    char text[64];
    std::snprintf(text, sizeof text, "%+.2f ticks  %s", _drag->delta, beat.c_str());
    draw->AddText({mouse.x + 12.0f, mouse.y - 16.0f}, IM_COL32_WHITE, text);
}

// A held key gives a move if it was dragged; a mere click on it was already dealt with by press.
// Off the keys, a click clears the selection (unless Shift) and seeks, and a drag selects by box.
void TracksPanel::release(const TracksView& view, TracksRequests& requests)
{
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 mouse = io.MousePos;
    const bool moved = std::abs(mouse.x - _drag->startX) + std::abs(mouse.y - _drag->startY) >= ClickSlack;
    if (_drag->held) {
        // Uses the distance the last drag() left, the one the author saw. A drag that snapped back
        // to 0 asks for nothing.
        if (moved && _drag->delta != 0.0) {
            requests.move = _drag->delta;
        }
    } else if (!moved) {
        if (!io.KeyShift) {
            _selection.clear();
        }
        double seconds = ticksAt(view, mouse.x) / view.ticksPerSecond;
        if (!io.KeyAlt) {
            // With no beat to be had, the time stays as clicked.
            seconds = view.grid->nearestBeat(seconds).value_or(seconds);
        }
        requests.seek = static_cast<float>(seconds);
    } else {
        const auto [first, last]
            = rowsWithin(view.rows->size(), std::min(_drag->startY, mouse.y), std::max(_drag->startY, mouse.y));
        if (first <= last) {
            _selection.box(*view.rows, first, last, ticksAt(view, _drag->startX), ticksAt(view, mouse.x), io.KeyShift);
        }
    }
}

std::pair<std::size_t, std::size_t> TracksPanel::rowsWithin(std::size_t rows, float low, float high) const
{
    // The rows the box spans, by their tops.
    std::size_t first = rows;
    // These starting values mean "none": with three rows and no hit the result is {3, 0}. For open
    // rows with tops 0, 14 and 28 below _top, a box from 10 to 20 gives {0, 1}.
    std::size_t last = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        const float rowTop = _top + static_cast<float>(_tops[row]);
        const float rowBottom
            = rowTop + static_cast<float>(_folded[row] ? TrackLayout::FoldedHeight : TrackLayout::RowHeight);
        if (rowBottom > low && rowTop < high && !_folded[row]) {
            first = std::min(first, row);
            last = std::max(last, row);
        }
    }
    return {first, last};
}

// Packs either the clip values or the key values, leaving the others unset. _fields holds ticks at
// 0, position at 1 to 3, rotation at 4 to 6 and scale at 7; the ticks are left to the inspector.
EntryChange TracksPanel::fieldValues(bool clips) const
{
    EntryChange change;
    if (clips) {
        change.clip = _clip;
        change.loops = _loops;
        return change;
    }
    change.position = glm::dvec3(_fields[1], _fields[2], _fields[3]);
    change.rotation = glm::dvec3(_fields[4], _fields[5], _fields[6]);
    change.scale = _fields[7];
    change.move = static_cast<Interpolation>(_move);
    return change;
}

// The selected key must also be the one the fields were filled from; until they are refilled for a
// new selection, nothing is returned.
std::optional<std::pair<KeyRef, EntryChange>> TracksPanel::inspected() const
{
    if (!_inspected || _selection.keys().size() != 1 || *_selection.keys().begin() != *_inspected) {
        return std::nullopt;
    }
    return std::pair{*_inspected, fieldValues(_inspectedClips)};
}

// Shows a hint unless exactly one key is selected. Otherwise it draws that key's fields and, once
// a value is entered or picked, requests a change carrying all of the fields, not just the edited
// one.
void TracksPanel::inspector(const TracksView& view, TracksRequests& requests)
{
    if (_selection.keys().size() != 1) {
        ImGui::TextDisabled("%zu keys selected: click a key, Shift-click or drag a box for more; drag to move (Alt: "
                            "off the beat); Delete",
                            _selection.keys().size());
        _inspected.reset();
        return;
    }
    const KeyRef key = *_selection.keys().begin();
    const ScriptRow& row = (*view.rows)[key.row];
    // Waits while a text field has the keyboard, so that a reload doesn't overwrite what is being
    // typed.
    if ((_inspected != key || !_inspectorFilled) && !ImGui::GetIO().WantTextInput) {
        fillFields(view, key);
    }
    ImGui::Text("%s #%zu", row.track.member.c_str(), key.index);
    bool entered = numberField("ticks", _fields[0]);
    EntryChange change;
    if (row.clips()) {
        // The field's call stands left of the ||; the other way round, an earlier true would skip
        // the call and the field would vanish for that frame.
        entered = clipField(view, row.track.member) || entered;
        ImGui::SameLine();
        entered = ImGui::Checkbox("loop", &_loops) || entered;
        change = fieldValues(true);
    } else {
        const char* const names[] = {"x", "y", "z", "pitch", "yaw", "roll", "scale"};
        for (std::size_t i = 0; i < 7; ++i) {
            entered = numberField(names[i], _fields[i + 1]) || entered;
        }
        ImGui::SameLine();
        ImGui::SetNextItemWidth(110.0f);
        entered = ImGui::Combo("move", &_move, MoveNames, 4) || entered;
        change = fieldValues(false);
    }
    change.ticks = _fields[0];
    if (entered) {
        requests.change = {key, change};
    }
}

// Marks the fields as filled even when the entry can't be read, so the script isn't parsed again
// each frame. Values the entry leaves out show as defaults: 0 for numbers, but 1 for scale.
void TracksPanel::fillFields(const TracksView& view, KeyRef key)
{
    const ScriptRow& row = (*view.rows)[key.row];
    const std::optional<EntryChange> entry = readEntry(view.script, row.track, key.index);
    _inspected = key;
    _inspectedClips = row.clips();
    _inspectorFilled = true;
    _fields = {};
    if (!entry) {
        return;
    }
    _fields[0] = entry->ticks.value_or(0.0);
    const glm::dvec3 position = entry->position.value_or(glm::dvec3(0.0));
    const glm::dvec3 rotation = entry->rotation.value_or(glm::dvec3(0.0));
    for (int i = 0; i < 3; ++i) {
        _fields[static_cast<std::size_t>(1 + i)] = position[i];
        _fields[static_cast<std::size_t>(4 + i)] = rotation[i];
    }
    _fields[7] = entry->scale.value_or(1.0);
    _move = static_cast<int>(entry->move.value_or(Interpolation::Unsaid));
    _clip = entry->clip.value_or("");
    _loops = entry->loops.value_or(false);
}

// The two zero steps leave out ImGui's plus and minus buttons. The label is also the field's ID,
// so it must differ from the others in the window.
bool TracksPanel::numberField(const char* label, double& value)
{
    ImGui::SameLine();
    ImGui::SetNextItemWidth(64.0f);
    return ImGui::InputDouble(label, &value, 0.0, 0.0, "%.6g", ImGuiInputTextFlags_EnterReturnsTrue);
}

// Returns true only on the frame a different clip is picked; choosing the current one again is no
// change.
bool TracksPanel::clipField(const TracksView& view, const std::string& member)
{
    ImGui::SameLine();
    ImGui::SetNextItemWidth(160.0f);
    // The model's clips to pick from; a name the model lacks is offered as the entry has it.
    std::vector<std::string> clips;
    if (view.clipNames != nullptr) {
        if (const auto found = view.clipNames->find(member); found != view.clipNames->end()) {
            clips = found->second;
        }
    }
    // For a model with "idle" and "walk" and an entry naming "run", the list reads "run", "idle",
    // "walk".
    if (std::find(clips.begin(), clips.end(), _clip) == clips.end()) {
        clips.insert(clips.begin(), _clip);
    }
    bool picked = false;
    if (ImGui::BeginCombo("clip", _clip.c_str())) {
        for (const std::string& clip : clips) {
            if (ImGui::Selectable(clip.c_str(), clip == _clip) && clip != _clip) {
                _clip = clip;
                picked = true;
            }
        }
        ImGui::EndCombo();
    }
    return picked;
}
