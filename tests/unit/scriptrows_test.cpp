/*
 * Tests the rows a script's text is turned into, one for each track, and the selection of keys on
 * them. A key is named by its row and its place in that row's file order, so a selection only
 * means something beside the rows it was made on. Moving keys yields new text, from which the rows
 * are read again and the selection is found anew by track and tick.
 */
#include "script/scriptrows.h"
#include "time/beatgrid.h"

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// With Nowhere filtered out this gives row 0 Camera, row 1 Orlo's keyframes, row 2 Orlo's clips
// and row 3 Windmill. The tests below use these row numbers, so a member added here can shift
// them. Windmill's keys are out of time order on purpose, to tell file order from track order.
const std::string Script
    = "{\n"
      "  \"Camera\": {\"ObjectAnimation\": [[0, [0, 0, 0], [0, 0, 0], 4], [48, [1, 0, 0], [0, 0, 0], 4]]},\n"
      "  \"Windmill\": {\"ObjectAnimation\": [[96, [0, 0, 0], [0, 0, 0]], [24, [0, 0, 0], [0, 0, 0]]]},\n"
      "  \"Nowhere\": {\"ObjectAnimation\": [[0, [0, 0, 0], [0, 0, 0]]]},\n"
      "  \"Orlo\": {\"ObjectAnimation\": [[0, [0, 0, 0], [0, 0, 0]]], \"RiggedAnimation\": [[0, "
      "\"Idle\"], [36, \"Walk\"]]}\n"
      "}\n";

std::vector<ScriptRow> rows()
{
    return scriptRows(
        Script, [](const std::string& member) { return member != "Nowhere"; }, "Camera");
}

TEST(ScriptRows, EveryTrackOfTheMembersThatDriveSomethingTheCameraFirst)
{
    const std::vector<ScriptRow> found = rows();
    std::vector<std::pair<std::string, std::string>> tracks;
    for (const ScriptRow& row : found) {
        tracks.emplace_back(row.track.member, row.track.field);
    }
    // After the camera the members come by name, not as in the file, where Windmill stands before
    // Orlo.
    EXPECT_THAT(tracks, ::testing::ElementsAre(std::pair<std::string, std::string>{"Camera", KeyframesField},
                                               std::pair<std::string, std::string>{"Orlo", KeyframesField},
                                               std::pair<std::string, std::string>{"Orlo", ClipsField},
                                               std::pair<std::string, std::string>{"Windmill", KeyframesField}));
    EXPECT_THAT(found[3].ticks, ::testing::ElementsAre(96.0, 24.0)) << "in file order";
    EXPECT_THAT(found[3].trackIndex, ::testing::ElementsAre(1u, 0u)) << "each key's place in time order";
    EXPECT_TRUE(found[2].clips());
    // Text that doesn't parse gives no rows at all.
    EXPECT_TRUE(scriptRows("{\"Camera\": ", {}, "Camera").empty());
}

TEST(KeySelection, ClicksPickOneKeyOrAddAndTakeAwayWithShift)
{
    KeySelection selection;
    selection.click({0, 1}, false);
    selection.click({3, 0}, true);
    selection.click({2, 1}, true);
    // Shift on a key already selected takes it away. The rest come back ordered by row and then
    // key, not in the order clicked.
    selection.click({0, 1}, true);
    EXPECT_THAT(selection.keys(), ::testing::ElementsAre(KeyRef{2, 1}, KeyRef{3, 0}));
    selection.click({1, 0}, false);
    EXPECT_THAT(selection.keys(), ::testing::ElementsAre(KeyRef{1, 0}));
}

TEST(KeySelection, KeysTheRowsNoLongerHaveAreLetGo)
{
    const std::vector<ScriptRow> found = rows();
    KeySelection selection;
    selection.click({0, 1}, false);
    selection.click({3, 1}, true);
    selection.click({2, 1}, true);
    std::vector<ScriptRow> fewer = found;
    // Shortened before the erase, which moves Windmill from row 3 to row 2. Key {2, 1} then points
    // at Windmill's missing second key and {3, 1} at a missing row, so both must go.
    fewer[3].ticks.pop_back();
    fewer.erase(fewer.begin() + 2);
    selection.keepWithin(fewer);
    EXPECT_THAT(selection.keys(), ::testing::ElementsAre(KeyRef{0, 1}));
}

TEST(KeySelection, ABoxTakesTheKeysOfItsRowsBetweenItsTimes)
{
    const std::vector<ScriptRow> found = rows();
    KeySelection selection;
    selection.click({0, 0}, false);
    // Both corners are given backwards, as when dragging up and to the left. Ticks 20 to 60 hold
    // 36 in row 2 and 24 in row 3, and the added box keeps {0, 0}.
    selection.box(found, 3, 2, 60, 20, true);
    EXPECT_THAT(selection.keys(), ::testing::ElementsAre(KeyRef{0, 0}, KeyRef{2, 1}, KeyRef{3, 1}));
    // A box of no width still takes the keys exactly at its time, so both ends count.
    selection.box(found, 0, 1, 0, 0, false);
    EXPECT_THAT(selection.keys(), ::testing::ElementsAre(KeyRef{0, 0}, KeyRef{1, 0}));
}

TEST(KeySelection, ADragSnapsTheHeldKeyToTheNearestBeatUnlessFree)
{
    // 90 beats a minute at 24 ticks a second: a beat every 16 ticks.
    const BeatGrid grid(MusicTimeline(48.0, 72.0), {Tempo{90.0, 3, 0.0}, std::nullopt});
    struct Case {
        double anchor;
        double delta;
        double earliest;
        bool free;
        double moved;
    };
    // The first case puts the held key at 10 + 25 = 35, whose nearest beat is 32, so the move is
    // 22. In the last two the earliest selected key is at 10, so the move stops at -10 to keep it
    // from going below 0, even though the held key then lands off the beat at 30.
    for (const Case c :
         {Case{10, 25, 10, false, 22}, Case{10, 25, 10, true, 25}, Case{40, -7, 40, false, -8},
          Case{40, 1010, 40, false, 1016}, Case{40, -100, 10, false, -10}, Case{40, -100, 10, true, -10}}) {
        EXPECT_NEAR(snappedDelta(c.anchor, c.delta, c.earliest, 24.0, grid, c.free), c.moved, 1e-9)
            << c.anchor << " + " << c.delta;
    }
    EXPECT_EQ(snappedDelta(10, 30, 0, 24.0, BeatGrid(), false), 30) << "no grid, no snapping";
}

TEST(KeySelection, KeysOfSeveralTracksMoveInOneEditAndStaySelected)
{
    const std::vector<ScriptRow> found = rows();
    KeySelection selection;
    selection.click({0, 0}, false);
    selection.click({3, 1}, true);
    selection.click({2, 0}, true);
    std::vector<std::pair<ScriptTrack, double>> landed;
    // Ticks 0, 24 and 0 become 60, 84 and 60. Camera and Orlo's moved keys pass their neighbours
    // at 48 and 36, so the text is written in the new time order and the old key indexes no longer
    // fit; landed records where each key went.
    const ScriptEdit edit = moveSelected(Script, found, selection, 60, landed);
    ASSERT_TRUE(edit.text) << edit.error;
    EXPECT_EQ(*edit.text,
              "{\n"
              "  \"Camera\": {\"ObjectAnimation\": [[48, [1, 0, 0], [0, 0, 0], 4], [60, [0, 0, 0], [0, 0, 0], 4]]},\n"
              "  \"Windmill\": {\"ObjectAnimation\": [[84, [0, 0, 0], [0, 0, 0]], [96, [0, 0, 0], [0, 0, 0]]]},\n"
              "  \"Nowhere\": {\"ObjectAnimation\": [[0, [0, 0, 0], [0, 0, 0]]]},\n"
              "  \"Orlo\": {\"ObjectAnimation\": [[0, [0, 0, 0], [0, 0, 0]]], \"RiggedAnimation\": [[36, \"Walk\"], "
              "[60, \"Idle\"]]}\n"
              "}\n");
    // Without a filter Nowhere has a row too, which puts Windmill at row 4 instead of 3.
    const std::vector<ScriptRow> after = scriptRows(*edit.text, {}, "Camera");
    selection.reselect(after, landed);
    for (const KeyRef key : selection.keys()) {
        EXPECT_DOUBLE_EQ(after[key.row].ticks[key.index], key.row == 4 ? 84.0 : 60.0) << key.row;
    }
    // The loop above would pass on an empty selection, so the count is checked as well.
    EXPECT_EQ(selection.keys().size(), 3u);

    // Takes the new text together with the rows read from it, since the selection now refers to
    // those.
    const ScriptEdit gone = deleteSelected(*edit.text, after, selection);
    ASSERT_TRUE(gone.text) << gone.error;
    EXPECT_EQ(*gone.text, "{\n"
                          "  \"Camera\": {\"ObjectAnimation\": [[48, [1, 0, 0], [0, 0, 0], 4]]},\n"
                          "  \"Windmill\": {\"ObjectAnimation\": [[96, [0, 0, 0], [0, 0, 0]]]},\n"
                          "  \"Nowhere\": {\"ObjectAnimation\": [[0, [0, 0, 0], [0, 0, 0]]]},\n"
                          "  \"Orlo\": {\"ObjectAnimation\": [[0, [0, 0, 0], [0, 0, 0]]], \"RiggedAnimation\": [[36, "
                          "\"Walk\"]]}\n"
                          "}\n");
}

} // namespace
