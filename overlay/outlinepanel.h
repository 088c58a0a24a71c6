#pragma once

#include "script/sceneoutline.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SceneObject;

// What the author asked of the outline this frame.
struct OutlineRequests {
    // An object was clicked.
    SceneObject* select = nullptr;
    // "Add track" was pressed for an object no track drives.
    SceneObject* addTrack = nullptr;
    // A clip was chosen from a rigged object's list, for a new entry of its clips.
    std::optional<std::pair<SceneObject*, std::string>> addClip;
    // Alt was held: the new entry goes at the current time, not on the nearest beat.
    bool free = false;
};

// The scene's objects as their tree, in a window at the right of the picture: each marked with
// what the script gives it (a track, clips) and whether it has clips to play; a click selects
// one. The selected object offers to add its track when it has none, and a clip entry from its
// clips when it has some. Subtrees are folded until opened, so a scene of thousands of objects
// costs the lines on show.
class OutlinePanel {
public:
    static constexpr float Width = 260.0f;

    // Lays the window out from the top of the picture down to `bottom` (pixels), at the right of
    // a picture `width` wide.
    void build(const std::vector<OutlineEntry>& entries, float width, float bottom, OutlineRequests& requests);

    // The object selected, by the author here or by a pick in the view; null for none.
    SceneObject* selected() const { return _selected; }
    void select(SceneObject* object) { _selected = object; }

private:
    // One entry's row, folded or open, with its marks, and the actions of the selected entry;
    // `reveal` opens the branch of a selection made outside. True when the row is open.
    bool row(const OutlineEntry& entry, bool reveal, OutlineRequests& requests);
    // What the selected entry offers to add: its track when it has none, a clip entry when it
    // is rigged.
    void additions(const OutlineEntry& entry, OutlineRequests& requests);

    SceneObject* _selected = nullptr;
    // The selection the outline last showed: one made outside it is opened up to.
    SceneObject* _revealed = nullptr;
};
