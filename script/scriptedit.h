#pragma once

#include "scene/keyframe.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Edits the animation script as text, so that everything the author wrote (indentation, order
// of members, number formatting, line ends) stays exactly as it was.

// A keyframe as X prints it, on one line: [ticks, [ x, y, z ], [ pitch, yaw, 0 ], size].
std::string keyframeText(double ticks, const glm::vec3& position, float pitchDegrees, float yawDegrees, float size);

struct ScriptEdit {
    // The whole new script, or none with the reason in `error`.
    std::optional<std::string> text;
    std::string error;
};

// One list of the script's entries: a member's keyframes or its clip schedule. Entries are
// counted in the order the file lists them.
struct ScriptTrack {
    std::string member;
    std::string field; // KeyframesField or ClipsField
};
inline constexpr const char* KeyframesField = "ObjectAnimation";
inline constexpr const char* ClipsField = "RiggedAnimation";

// The shortest text that reads back as the same float, as the show reads the script's numbers.
std::string numberText(float value);

// A keyframe of an object: [ticks, [x, y, z], [degrees x, y, z]], with its scale after when it
// is not 1.
std::string keyEntryText(double ticks, const glm::dvec3& position, const glm::dvec3& degrees, double scale);

// A clip entry: [ticks, "Clip"], or [ticks, "Clip", "loop"] for one that repeats.
std::string clipEntryText(double ticks, std::string_view clip, bool loops = false);

// The ticks of the track's entries in file order, or why they cannot be read.
struct ScriptEntries {
    std::optional<std::vector<double>> ticks;
    std::string error;
};
ScriptEntries entryTicks(std::string_view script, const ScriptTrack& track);

// Puts `entry` (an entry's text whose time is `ticks`) into the track at its place in time
// order; an entry at exactly the same time is replaced. The new element is laid out like its
// neighbours.
ScriptEdit insertEntry(std::string_view script, const ScriptTrack& track, double ticks, std::string_view entry);
// insertEntry, first making the track (and its member) when the script has none, laid out as
// the script's own members, tracks and entries are: a member the script lacks goes after its
// last member, a track a member lacks after that member's last track.
ScriptEdit addEntry(std::string_view script, const ScriptTrack& track, double ticks, std::string_view entry);
// insertEntry into the member's keyframes.
ScriptEdit insertKeyframe(std::string_view script, std::string_view member, double ticks, std::string_view keyframe);

// New values for an entry; only those given and different from what the file says are
// written, each in the place of the text it replaces. A scale or a move the entry does not
// have yet goes after its last element, with the blank the entry puts between its elements.
struct EntryChange {
    std::optional<double> ticks;
    std::optional<glm::dvec3> position;
    std::optional<glm::dvec3> rotation; // degrees about x, y, z
    std::optional<double> scale;
    std::optional<Interpolation> move; // Unsaid takes the move away
    std::optional<std::string> clip;
    std::optional<bool> loops; // a clip entry's: false takes its "loop" away
};
// Gives entries new times, each then put back in time order among the others; the places
// in the list keep the blanks between them, the entries their own text but for the time.
struct EntryMove {
    std::size_t index;
    double ticks;
};
ScriptEdit moveEntries(std::string_view script, const ScriptTrack& track, const std::vector<EntryMove>& moves);

// Puts an entry made like the one before its place in time (or after, when it comes first)
// into the track, with the values of `entry` (whose ticks must be given) in place of that
// one's; an entry at exactly the same time is replaced. Into an empty track goes `first`.
ScriptEdit insertEntryLike(std::string_view script, const ScriptTrack& track, const EntryChange& entry,
                           std::string_view first);

// Takes entries out, each with the blank before it (the first with the one after it).
ScriptEdit deleteEntries(std::string_view script, const ScriptTrack& track, std::vector<std::size_t> indices);

// What entry `index` of the track says, every value it has given (a keyframe's scale only
// when it is a number, its move only when it names one; whether a clip entry loops always);
// none when the entry cannot be read.
std::optional<EntryChange> readEntry(std::string_view script, const ScriptTrack& track, std::size_t index);

// Writes `change` into entry `index`, which goes to its place in time when its time changes.
ScriptEdit changeEntry(std::string_view script, const ScriptTrack& track, std::size_t index, const EntryChange& change);
