/*
 * Turns a script's text into timeline rows, keeps the set of picked keys and edits the script
 * through them. A key is a pair of positions, so it has meaning just for the rows it was picked
 * from: after a new read, keepWithin() drops positions that are gone and reselect() finds keys
 * again by track and time. Moves and deletions go through eachRow(), which passes the text from
 * one track's edit to the next.
 */
#include "script/scriptrows.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The selected keys grouped by row, each row's indices ascending.
std::map<std::size_t, std::vector<std::size_t>> byRow(const KeySelection& selection)
{
    // The set sorts keys by row and then index, so the indices arrive ascending and without
    // repeats.
    std::map<std::size_t, std::vector<std::size_t>> rows;
    for (const KeyRef key : selection.keys()) {
        rows[key.row].push_back(key.index);
    }
    return rows;
}

// Runs `edit` for each row with selected keys, one after the other on the text it made.
template <typename Edit>
ScriptEdit eachRow(std::string_view script, const std::vector<ScriptRow>& rows, const KeySelection& selection,
                   Edit&& edit)
{
    // An empty selection returns the script as it came. A failure in a later row discards the text
    // made so far, so the caller gets the whole edit or none of it.
    ScriptEdit result;
    std::string text(script);
    for (const auto& [row, indices] : byRow(selection)) {
        if (row >= rows.size()) {
            result.error = "the selection names a row the script does not have";
            return result;
        }
        // The positions in rows were taken from the original script; they still hold here because
        // the earlier steps worked on other tracks.
        const ScriptEdit step = edit(text, rows[row], indices);
        if (!step.text) {
            return step;
        }
        text = *step.text;
    }
    result.text = std::move(text);
    return result;
}

// Where each of `ticks` lands once its track is put in time order.
std::vector<std::size_t> timeOrderPlaces(const std::vector<double>& ticks)
{
    // For ticks 30, 10, 20 order becomes 1, 2, 0 (the entry at each place) and its inverse,
    // places, becomes 2, 0, 1.
    std::vector<std::size_t> order(ticks.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ticks[a] < ticks[b]; });
    std::vector<std::size_t> places(ticks.size());
    for (std::size_t place = 0; place < order.size(); ++place) {
        places[order[place]] = place;
    }
    return places;
}

} // namespace

std::vector<ScriptRow> scriptRows(std::string_view script, const MemberFilter& drives, std::string_view first)
{
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(script);
    } catch (const nlohmann::json::exception&) {
        return {};
    }
    return scriptRows(script, parsed, drives, first);
}

std::vector<ScriptRow> scriptRows(std::string_view script, const nlohmann::json& parsed, const MemberFilter& drives,
                                  std::string_view first)
{
    std::vector<ScriptRow> rows;
    if (!parsed.is_object()) {
        return rows;
    }
    for (const auto& [member, value] : parsed.items()) {
        if (!value.is_object() || (drives && !drives(member))) {
            continue;
        }
        for (const char* field : {KeyframesField, ClipsField}) {
            if (!value.contains(field) || !value[field].is_array()) {
                continue;
            }
            ScriptRow row{ScriptTrack{member, field}, {}, {}};
            // The times come from the text, not from the parsed value; a track that yields none
            // gets no row.
            const ScriptEntries entries = entryTicks(script, row.track);
            if (entries.ticks) {
                row.ticks = *entries.ticks;
                row.trackIndex = timeOrderPlaces(row.ticks);
                rows.push_back(std::move(row));
            }
        }
    }
    // The partition is stable, so name order, and keyframes ahead of clips, hold on both sides of
    // the split.
    std::stable_partition(rows.begin(), rows.end(), [&](const ScriptRow& row) { return row.track.member == first; });
    return rows;
}

void KeySelection::click(KeyRef key, bool extend)
{
    ++_changes;
    if (!extend) {
        _keys = {key};
    } else if (!_keys.erase(key)) {
        _keys.insert(key);
    }
}

void KeySelection::keepWithin(const std::vector<ScriptRow>& rows)
{
    // Positions alone are checked: a key at index 2 stays while its row has three entries, even if
    // that entry now has another time.
    if (std::erase_if(_keys,
                      [&](KeyRef key) { return key.row >= rows.size() || key.index >= rows[key.row].ticks.size(); })) {
        ++_changes;
    }
}

void KeySelection::box(const std::vector<ScriptRow>& rows, std::size_t firstRow, std::size_t lastRow, double from,
                       double to, bool extend)
{
    ++_changes;
    if (!extend) {
        _keys.clear();
    }
    // A box drawn from 40 back to 10 covers 10 to 40, both ends included.
    const auto [low, high] = std::minmax(from, to);
    for (std::size_t row = std::min(firstRow, lastRow); row <= std::max(firstRow, lastRow) && row < rows.size();
         ++row) {
        for (std::size_t i = 0; i < rows[row].ticks.size(); ++i) {
            if (rows[row].ticks[i] >= low && rows[row].ticks[i] <= high) {
                _keys.insert({row, i});
            }
        }
    }
}

void KeySelection::reselect(const std::vector<ScriptRow>& rows, const std::vector<std::pair<ScriptTrack, double>>& at)
{
    ++_changes;
    _keys.clear();
    for (const auto& [track, ticks] : at) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row].track.member != track.member || rows[row].track.field != track.field) {
                continue;
            }
            // Written as a float's shortest text, the time reads back as that float.
            for (std::size_t i = 0; i < rows[row].ticks.size(); ++i) {
                // When two keys landed on one tick, contains() makes the second skip the entry the
                // first took. A time that matches no entry selects nothing.
                if (static_cast<float>(rows[row].ticks[i]) == static_cast<float>(ticks) && !contains({row, i})) {
                    _keys.insert({row, i});
                    break;
                }
            }
        }
    }
}

ScriptEdit moveSelected(std::string_view script, const std::vector<ScriptRow>& rows, const KeySelection& selection,
                        double delta, std::vector<std::pair<ScriptTrack, double>>& landed)
{
    // After a failure landed may hold part of the keys, so it counts only when the returned edit
    // has a text.
    landed.clear();
    return eachRow(script, rows, selection,
                   [&](const std::string& text, const ScriptRow& row, const std::vector<std::size_t>& indices) {
                       std::vector<EntryMove> moves;
                       for (const std::size_t index : indices) {
                           if (index >= row.ticks.size()) {
                               return ScriptEdit{std::nullopt, "the selection names a key the script does not have"};
                           }
                           moves.push_back({index, row.ticks[index] + delta});
                           landed.emplace_back(row.track, row.ticks[index] + delta);
                       }
                       // A row's moves go in one call because their indices count entries in the
                       // text before any of them moved.
                       return moveEntries(text, row.track, moves);
                   });
}

ScriptEdit deleteSelected(std::string_view script, const std::vector<ScriptRow>& rows, const KeySelection& selection)
{
    return eachRow(script, rows, selection,
                   [&](const std::string& text, const ScriptRow& row, const std::vector<std::size_t>& indices) {
                       // Deleting entries 1 and 2 one at a time would shift the second to place 1,
                       // so the indices are handed over together.
                       return deleteEntries(text, row.track, indices);
                   });
}

bool placesKeyInTrack(const std::vector<ScriptRow>& rows, KeyRef key, std::string_view cameraMember)
{
    if (key.row >= rows.size()) {
        return false;
    }
    const ScriptRow& row = rows[key.row];
    // Clips come first in this test, so a clip row of the camera's own member still gives true.
    return row.clips() || row.track.member != cameraMember;
}
