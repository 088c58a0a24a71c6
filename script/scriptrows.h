#pragma once

#include "script/animationscript.h"
#include "script/scriptedit.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

// One row of the authoring timeline: a track of the script, with its entries' times in
// the order the file lists them, and each entry's place in the track the show plays, which
// holds them in time order (entries at one time as the file lists them).
struct ScriptRow {
    ScriptTrack track;
    std::vector<double> ticks;
    std::vector<std::size_t> trackIndex;

    bool clips() const { return track.field == ClipsField; }
};

// The rows of a script's text: for each member that `drives` accepts, its keyframes and then
// its clip schedule, members in name order with `first` (the camera's) ahead of the others.
// A script that cannot be read has none.
std::vector<ScriptRow> scriptRows(std::string_view script, const MemberFilter& drives, std::string_view first);
// The same for a script whose text was already parsed as `parsed`.
std::vector<ScriptRow> scriptRows(std::string_view script, const nlohmann::json& parsed, const MemberFilter& drives,
                                  std::string_view first);

// A key of a row: the row's place among the rows and the entry's place in the file.
struct KeyRef {
    std::size_t row = 0;
    std::size_t index = 0;
    auto operator<=>(const KeyRef&) const = default;
};

// Whether K, with `key` alone selected, writes an entry into that key's track: any entry but
// one of the camera's keyframes, which K writes from the free camera's pose instead.
bool placesKeyInTrack(const std::vector<ScriptRow>& rows, KeyRef key, std::string_view cameraMember);

// The keys the author has picked on the timeline.
class KeySelection {
public:
    // A click on a key: it alone is selected, or with `extend` it joins the selection (or
    // leaves it, when it was in it).
    void click(KeyRef key, bool extend);
    // Every key of rows `firstRow` to `lastRow` from `from` to `to` (ticks, either order).
    void box(const std::vector<ScriptRow>& rows, std::size_t firstRow, std::size_t lastRow, double from, double to,
             bool extend);
    void clear()
    {
        _keys.clear();
        ++_changes;
    }
    // Lets go of keys that `rows` no longer have (the script was changed on disk and read again).
    void keepWithin(const std::vector<ScriptRow>& rows);
    bool contains(KeyRef key) const { return _keys.count(key) != 0; }
    bool empty() const { return _keys.empty(); }
    const std::set<KeyRef>& keys() const { return _keys; }
    // Counts the changes of the selection, so that what is drawn of it need not compare keys.
    std::uint64_t changes() const { return _changes; }
    // After the script is read again: the keys of `rows` at the given times (ticks) of the
    // given tracks, as an edit left them; each time takes one key.
    void reselect(const std::vector<ScriptRow>& rows, const std::vector<std::pair<ScriptTrack, double>>& at);

private:
    std::set<KeyRef> _keys;
    std::uint64_t _changes = 0;
};

// One edit that moves every selected key by `delta` ticks, in each of their tracks; the
// times (ticks) the keys land on, for KeySelection::reselect.
ScriptEdit moveSelected(std::string_view script, const std::vector<ScriptRow>& rows, const KeySelection& selection,
                        double delta, std::vector<std::pair<ScriptTrack, double>>& landed);

// One edit that takes every selected key out of its track.
ScriptEdit deleteSelected(std::string_view script, const std::vector<ScriptRow>& rows, const KeySelection& selection);
