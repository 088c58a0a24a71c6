/*
 * Draws the scene tree from a flat pre-order list, once per frame. build walks the entries and
 * skips those under a folded one, row draws a single line and reports whether it is open, and
 * additions puts the add controls under the selected row. The panel changes only its own
 * selection; what the author asks for goes out through OutlineRequests. Comparing _selected with
 * _revealed tells a selection made elsewhere from one clicked here.
 */
#include "overlay/outlinepanel.h"

#include "scene/sceneobject.h"

#include <imgui.h>

#include <string>

namespace {

const ImVec4 TrackColour{0.55f, 0.85f, 1.0f, 1.0f};
const ImVec4 ClipsColour{1.0f, 0.8f, 0.45f, 1.0f};
const ImVec4 RiggedColour{0.7f, 0.7f, 0.7f, 1.0f};

// Whether `object` lies below `ancestor`.
bool below(const SceneObject* object, const SceneObject* ancestor)
{
    // The walk starts at the parent, so an object is not below itself, and a null object is below
    // nothing.
    for (const SceneObject* node = object != nullptr ? object->_parent : nullptr; node != nullptr;
         node = node->_parent) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

void marks(const OutlineEntry& entry)
{
    if (entry.trackRow) {
        ImGui::SameLine();
        ImGui::TextColored(TrackColour, "track");
    }
    if (entry.clipsRow) {
        ImGui::SameLine();
        ImGui::TextColored(ClipsColour, "clips");
    } else if (entry.rigged) {
        ImGui::SameLine();
        ImGui::TextColored(RiggedColour, "rigged");
    }
}

} // namespace

void OutlinePanel::build(const std::vector<OutlineEntry>& entries, float width, float bottom, OutlineRequests& requests)
{
    ImGui::SetNextWindowPos({width - Width, 0.0f});
    ImGui::SetNextWindowSize({Width, bottom});
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("Outline", nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse
                     | ImGuiWindowFlags_NoFocusOnAppearing);
    // An object selected elsewhere (picked in the view) has its branch opened and scrolled to.
    const bool reveal = _revealed != _selected;
    _revealed = _selected;
    // Entries come in pre-order: a folded entry's subtree is the run of deeper entries after it.
    int openDepth = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const OutlineEntry& entry = entries[i];
        if (entry.depth > openDepth) {
            continue;
        }
        // openDepth is the deepest level still shown. With depths 0, 1, 2, 1, the first open and
        // the second folded, it goes 0, 1, 1: the entry at depth 2 is skipped and the last one is
        // drawn.
        openDepth = entry.depth;
        // The index keeps the widgets of objects with the same name apart.
        ImGui::PushID(static_cast<int>(i));
        if (row(entry, reveal, requests) && entry.hasChildren) {
            openDepth = entry.depth + 1;
        }
        ImGui::PopID();
    }
    ImGui::End();
}

bool OutlinePanel::row(const OutlineEntry& entry, bool reveal, OutlineRequests& requests)
{
    // With no tree push on open there is no TreePop to match; the indent below is set by hand from
    // the depth.
    ImGuiTreeNodeFlags flags
        = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_NoTreePushOnOpen;
    if (!entry.hasChildren) {
        flags |= ImGuiTreeNodeFlags_Leaf;
    }
    if (entry.object == _selected) {
        flags |= ImGuiTreeNodeFlags_Selected;
    }
    // Only in the revealing frame, so the author can fold the branch again later. Ancestors come
    // first in pre-order, so the selected row is reached in this same frame.
    if (reveal && below(_selected, entry.object)) {
        ImGui::SetNextItemOpen(true);
    }
    // Dear ImGui reads an indent of 0 as its default one: the top level is indented by none.
    const float indent = static_cast<float>(entry.depth) * ImGui::GetStyle().IndentSpacing;
    if (indent > 0.0f) {
        ImGui::Indent(indent);
    }
    const bool open = ImGui::TreeNodeEx(entry.object->_name.c_str(), flags);
    // A click on the arrow folds or unfolds without selecting.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
        _selected = entry.object;
        // Marks the click as already shown, or the next frame would scroll to it.
        _revealed = _selected;
        requests.select = entry.object;
    }
    if (reveal && entry.object == _selected) {
        ImGui::SetScrollHereY();
    }
    marks(entry);
    if (entry.object == _selected) {
        additions(entry, requests);
    }
    if (indent > 0.0f) {
        ImGui::Unindent(indent);
    }
    return open;
}

void OutlinePanel::additions(const OutlineEntry& entry, OutlineRequests& requests)
{
    if (!entry.trackRow && ImGui::SmallButton("add track")) {
        requests.addTrack = entry.object;
        requests.free = ImGui::GetIO().KeyAlt;
    }
    if (!entry.rigged) {
        return;
    }
    // Beside "add track" when there is one, else on a line of its own below the name.
    if (!entry.trackRow) {
        ImGui::SameLine();
    }
    if (ImGui::BeginCombo("##clip", "add clip", ImGuiComboFlags_NoArrowButton)) {
        for (const std::string& clip : clipsBelow(entry.object)) {
            if (ImGui::Selectable(clip.c_str())) {
                requests.addClip = std::make_pair(entry.object, clip);
                requests.free = ImGui::GetIO().KeyAlt;
            }
        }
        ImGui::EndCombo();
    }
}
