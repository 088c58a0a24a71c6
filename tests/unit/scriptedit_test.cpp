/*
 * Pins the text editing of animation scripts: an edit takes a script as text and gives back either
 * the whole new text or an error, so results are compared byte for byte. The first tests splice a
 * ready-made key into a track by its time. Then one table of edits runs over the same script in
 * three layouts, with input and expected output drawn by the same render function. Later tests
 * cover tracks made from nothing, odd spacing, refusals, number formatting and reading an entry
 * back.
 */
#include "script/scriptedit.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Spliced in exactly as written, blanks and all. The time inside it plays no part in choosing its
// place, which comes from the separate ticks argument.
constexpr const char* Key = "[1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60]";

TEST(ScriptEdit, KeyframeTextIsXsFormOnOneLine)
{
    // The two loose angles become the first two numbers of the second list, and its third is 0. A
    // negative zero keeps its sign here, while keyEntryText below writes it as 0.
    EXPECT_EQ(keyframeText(1200, {-30.0f, 10.0f, 5.5f}, -0.0f, -90.1f, 60.0f),
              "[1200, [ -30, 10, 5.5 ], [ -0, -90.1, 0 ], 60]");
}

struct InsertCase {
    const char* what;
    const char* before;
    double ticks;
    const char* after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InsertCase. Without it a failing case would show the struct's bytes instead of its name.
void PrintTo(const InsertCase& c, std::ostream* os)
{
    *os << c.what;
}

class Insertion : public ::testing::TestWithParam<InsertCase> {};

TEST_P(Insertion, PutsTheKeyInItsPlaceAndLeavesEveryOtherByte)
{
    const InsertCase& c = GetParam();
    const ScriptEdit edit = insertKeyframe(c.before, "Camera", c.ticks, Key);
    ASSERT_TRUE(edit.text) << edit.error;
    EXPECT_EQ(*edit.text, c.after);
}

// The new key copies the separator its neighbours use, be it a line end with blanks, CRLF with
// tabs or a bare comma. An equal time is matched as a number, so 1200 replaces the whole entry
// written as 1200.0. The compact case passes 3000 with a text that says 1200, and the key goes
// after 2400: the argument decides. The last case needs whole member names matched and brackets
// inside strings skipped.
INSTANTIATE_TEST_SUITE_P(
    Files, Insertion,
    ::testing::Values(
        InsertCase{"empty track", "{\n \"Camera\": {\n  \"ObjectAnimation\": []\n }\n}\n", 1200,
                   "{\n \"Camera\": {\n  \"ObjectAnimation\": [[1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60]]\n }\n}\n"},
        InsertCase{"before the first key",
                   "{\n \"Camera\": {\n  \"ObjectAnimation\": [\n   [1500, [0, 0, 0], [0, 0, 0], 4],\n"
                   "   [3000, [1, 0, 0], [0, 0, 0], 4]\n  ]\n }\n}\n",
                   1200,
                   "{\n \"Camera\": {\n  \"ObjectAnimation\": [\n   [1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60],\n"
                   "   [1500, [0, 0, 0], [0, 0, 0], 4],\n   [3000, [1, 0, 0], [0, 0, 0], 4]\n  ]\n }\n}\n"},
        InsertCase{"between keys",
                   "{\n \"Camera\": {\n  \"ObjectAnimation\": [\n   [0, [0, 0, 0], [0, 0, 0], 4],\n"
                   "   [3000, [1, 0, 0], [0, 0, 0], 4]\n  ]\n }\n}\n",
                   1200,
                   "{\n \"Camera\": {\n  \"ObjectAnimation\": [\n   [0, [0, 0, 0], [0, 0, 0], 4],\n"
                   "   [1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60],\n   [3000, [1, 0, 0], [0, 0, 0], 4]\n  ]\n }\n}\n"},
        InsertCase{"after the last key",
                   "{\n \"Camera\": {\n  \"ObjectAnimation\": [\n   [0, [0, 0, 0], [0, 0, 0], 4]\n  ]\n }\n}\n", 1200,
                   "{\n \"Camera\": {\n  \"ObjectAnimation\": [\n   [0, [0, 0, 0], [0, 0, 0], 4],\n"
                   "   [1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60]\n  ]\n }\n}\n"},
        InsertCase{
            "the same tick replaces",
            "{\"Camera\": {\"ObjectAnimation\": [[0, [0, 0, 0], [0, 0, 0], 4], [1200.0, [9, 9, 9], [0, 0, 0]], "
            "[2400, [0, 0, 0], [0, 0, 0], 4]]}}",
            1200,
            "{\"Camera\": {\"ObjectAnimation\": [[0, [0, 0, 0], [0, 0, 0], 4], [1200, [ 1, 2, 3 ], [ -10, 90, 0 ], "
            "60], [2400, [0, 0, 0], [0, 0, 0], 4]]}}"},
        InsertCase{
            "CRLF line ends",
            "{\r\n\t\"Camera\": {\r\n\t\t\"ObjectAnimation\": [\r\n\t\t\t[0, [0, 0, 0], [0, 0, 0], 4],\r\n"
            "\t\t\t[2400, [0, 0, 0], [0, 0, 0], 4]\r\n\t\t]\r\n\t}\r\n}\r\n",
            1200,
            "{\r\n\t\"Camera\": {\r\n\t\t\"ObjectAnimation\": [\r\n\t\t\t[0, [0, 0, 0], [0, 0, 0], 4],\r\n"
            "\t\t\t[1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60],\r\n\t\t\t[2400, [0, 0, 0], [0, 0, 0], 4]\r\n\t\t]\r\n"
            "\t}\r\n}\r\n"},
        InsertCase{
            "a compact one-line file",
            R"({"Orlo":{"ObjectAnimation":[[0,[0,0,0],[0,0,0]]]},"Camera":{"ObjectAnimation":[[0,[0,0,0],[0,0,0],4],[2400,[0,0,0],[0,0,0],4]]}})",
            3000,
            R"({"Orlo":{"ObjectAnimation":[[0,[0,0,0],[0,0,0]]]},"Camera":{"ObjectAnimation":[[0,[0,0,0],[0,0,0],4],[2400,[0,0,0],[0,0,0],4],[1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60]]}})"},
        InsertCase{"a track that is not the object's last member",
                   "{\n \"Camera\": {\n  \"ObjectAnimation\": [\n   [0, [0, 0, 0], [0, 0, 0], 4]\n  ],\n"
                   "  \"RiggedAnimation\": [[0, \"Idle\"]]\n }\n}\n",
                   1200,
                   "{\n \"Camera\": {\n  \"ObjectAnimation\": [\n   [0, [0, 0, 0], [0, 0, 0], 4],\n"
                   "   [1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60]\n  ],\n  \"RiggedAnimation\": [[0, \"Idle\"]]\n }\n}\n"},
        InsertCase{"a member named like the track in another object and strings with brackets",
                   "{\"Cam\": {\"ObjectAnimation\": []}, \"Camera\": {\"note\": \"[Camera] {\\\"x\\\"}\", "
                   "\"ObjectAnimation\": []}}",
                   1200,
                   "{\"Cam\": {\"ObjectAnimation\": []}, \"Camera\": {\"note\": \"[Camera] {\\\"x\\\"}\", "
                   "\"ObjectAnimation\": [[1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60]]}}"}));

TEST(ScriptEdit, NoTrackToPutTheKeyInIsSaidAndNothingMade)
{
    struct Case {
        const char* script;
        const char* says;
    };
    // A Camera without an ObjectAnimation track gets the same message as a missing Camera. The
    // others count as unreadable: text cut short, a time that is a string, a member that is a
    // number, and a second value after the first.
    for (const Case c : {Case{R"({"Orlo": {"ObjectAnimation": []}})", "no \"Camera\" member"},
                         Case{R"({"Camera": {"RiggedAnimation": []}})", "no \"Camera\" member"},
                         Case{R"({"Camera": {"ObjectAnimation": [)", "cannot be read"},
                         Case{R"({"Camera": {"ObjectAnimation": [["soon", [0, 0, 0], [0, 0, 0]]]}})", "cannot be read"},
                         Case{R"({"Camera": 7})", "cannot be read"}, Case{R"({} {})", "cannot be read"}}) {
        const ScriptEdit edit = insertKeyframe(c.script, "Camera", 1200, Key);
        EXPECT_FALSE(edit.text) << c.script;
        EXPECT_THAT(edit.error, ::testing::HasSubstr(c.says)) << c.script;
    }
}

// The edits of any track, over one script laid out in several ways. Entry texts are given as
// a pretty file spells them; the compact file has no blank after a comma.
using Entries = std::vector<std::string>;

// Drops the blank after each comma: "[0, [1, 2]]" becomes "[0,[1,2]]". It takes no notice of
// strings, so a name in the tables below must not have a comma and a blank inside it.
std::string compacted(std::string text)
{
    for (std::size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", at)) {
        text.erase(at + 1, 1);
    }
    return text;
}

// Puts between ahead of every entry but the first, so an empty list gives an empty string. compact
// strips the entries alone; between goes in as given, so the compact layout has to pass a bare
// comma.
std::string joined(const Entries& entries, const std::string& between, bool compact)
{
    std::string result;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        result += (i > 0 ? between : "") + (compact ? compacted(entries[i]) : entries[i]);
    }
    return result;
}

// One way of writing the same two-member script. render takes the entries of both tracks, so
// calling it with the edited lists gives the expected file, with the blanks around the entries
// drawn exactly as in the input.
struct Layout {
    const char* name;
    std::function<std::string(const Entries& keys, const Entries& clips)> render;
};

// Other tests pick a layout by index, 0 for pretty and 2 for compact, so new ones belong at the
// end. The CRLF layout also opens the Windmill track on the member's own line and has no final
// line end.
const Layout layouts[] = {
    {"pretty",
     [](const Entries& keys, const Entries& clips) {
         return "{\n  \"Orlo\": {\n    \"RiggedAnimation\": [\n      " + joined(clips, ",\n      ", false)
                + "\n    ]\n  },\n  \"Windmill\": {\n    \"ObjectAnimation\": [\n      "
                + joined(keys, ",\n      ", false) + "\n    ]\n  }\n}\n";
     }},
    {"CRLF and tabs",
     [](const Entries& keys, const Entries& clips) {
         return "{\r\n\t\"Orlo\": {\r\n\t\t\"RiggedAnimation\": [\r\n\t\t\t" + joined(clips, ",\r\n\t\t\t", false)
                + "\r\n\t\t]\r\n\t},\r\n\t\"Windmill\": {\"ObjectAnimation\": [\r\n\t\t\t"
                + joined(keys, ",\r\n\t\t\t", false) + "\r\n\t\t]\r\n\t}\r\n}";
     }},
    {"compact",
     [](const Entries& keys, const Entries& clips) {
         return "{\"Orlo\":{\"RiggedAnimation\":[" + joined(clips, ",", true) + "]},\"Windmill\":{\"ObjectAnimation\":["
                + joined(keys, ",", true) + "]}}";
     }},
};

// The 1.50 would turn into 1.5 if an edit wrote an untouched number afresh, and the null stands in
// the scale's place, where it has to survive edits that leave the scale alone.
const Entries keys{R"([0, [1, 2, 3], [0, 0, 0]])", R"([48, [1.50, 2, 3], [0, 90, 0], 2, "smooth"])",
                   R"([96, [1, 2, 3], [0, 180, 0], null])"};
const Entries clips{R"([0, "Idle"])", R"([48, "Walk"])"};

const ScriptTrack windmill{"Windmill", KeyframesField};
const ScriptTrack orlo{"Orlo", ClipsField};

// Builds a change in one expression, for use inside a call. Fields that set leaves alone stay
// unset, and an unset field means that changeEntry keeps what the file has.
EntryChange keyChange(std::function<void(EntryChange&)> set)
{
    EntryChange change;
    set(change);
    return change;
}

struct TrackEditCase {
    const char* what;
    std::function<ScriptEdit(std::string_view)> edit;
    Entries keys;
    Entries clips;
};

void PrintTo(const TrackEditCase& c, std::ostream* os)
{
    *os << c.what;
}

class TrackEdit : public ::testing::TestWithParam<TrackEditCase> {};

TEST_P(TrackEdit, WritesTheEditAndKeepsEveryOtherByteInEveryLayout)
{
    const TrackEditCase& c = GetParam();
    for (const Layout& layout : layouts) {
        // The rendered script is a temporary that dies at the end of this line, and the result is
        // read below, so an edit must not hand back a view into its input.
        const ScriptEdit edit = c.edit(layout.render(keys, clips));
        ASSERT_TRUE(edit.text) << layout.name << ": " << edit.error;
        EXPECT_EQ(*edit.text, layout.render(c.keys, c.clips)) << layout.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TrackEdit,
    ::testing::Values(
        TrackEditCase{"a key moved past the next",
                      [](std::string_view s) {
                          // Each pair is an entry's index and its new time. Key 0 goes to 60,
                          // between 48 and 96, so it becomes the second of three, with only its
                          // time rewritten.
                          return moveEntries(s, windmill, {{0, 60}});
                      },
                      {keys[1], R"([60, [1, 2, 3], [0, 0, 0]])", keys[2]},
                      clips},
        TrackEditCase{"a key moved before the first",
                      [](std::string_view s) {
                          return moveEntries(s, windmill, {{2, 24.5}});
                      },
                      {keys[0], R"([24.5, [1, 2, 3], [0, 180, 0], null])", keys[1]},
                      clips},
        TrackEditCase{"two keys moved together past the third",
                      [](std::string_view s) {
                          // Both indexes refer to the script as passed in. If key 0 moved first
                          // and the track were sorted again, index 1 would name the key at 96
                          // instead of the one at 48.
                          return moveEntries(s, windmill, {{0, 120}, {1, 168}});
                      },
                      {keys[2], R"([120, [1, 2, 3], [0, 0, 0]])", R"([168, [1.50, 2, 3], [0, 90, 0], 2, "smooth"])"},
                      clips},
        TrackEditCase{"two keys moved onto one time keep their order",
                      [](std::string_view s) {
                          // Key 1 still comes ahead of key 2 though the call lists them the other
                          // way round: at equal times the order in the file decides, not the order
                          // of the pairs.
                          return moveEntries(s, windmill, {{2, 10}, {1, 10}});
                      },
                      {keys[0], R"([10, [1.50, 2, 3], [0, 90, 0], 2, "smooth"])",
                       R"([10, [1, 2, 3], [0, 180, 0], null])"},
                      clips},
        TrackEditCase{"the middle key deleted",
                      [](std::string_view s) { return deleteEntries(s, windmill, {1}); },
                      {keys[0], keys[2]},
                      clips},
        TrackEditCase{"the first and last keys deleted",
                      [](std::string_view s) {
                          return deleteEntries(s, windmill, {2, 0});
                      },
                      {keys[1]},
                      clips},
        TrackEditCase{"an angle and the move changed, the same scale and position left as written",
                      [](std::string_view s) {
                          // Numbers are compared by value. A position of 1.5 equals the written
                          // 1.50, so those digits stay, while 90 becomes 45.25 and "smooth"
                          // becomes "step". The time is the same too, so the entry keeps its
                          // place.
                          return changeEntry(s, windmill, 1, keyChange([](EntryChange& c) {
                                                 c.ticks = 48;
                                                 c.position = {1.5, 2, 3};
                                                 c.rotation = {0, 45.25, 0};
                                                 c.scale = 2;
                                                 c.move = Interpolation::Step;
                                             }));
                      },
                      {keys[0], R"([48, [1.50, 2, 3], [0, 45.25, 0], 2, "step"])", keys[2]},
                      clips},
        TrackEditCase{"a scale and a move gained together",
                      [](std::string_view s) {
                          return changeEntry(s, windmill, 0, keyChange([](EntryChange& c) {
                                                 c.scale = 0.5;
                                                 c.move = Interpolation::Smooth;
                                             }));
                      },
                      {R"([0, [1, 2, 3], [0, 0, 0], 0.5, "smooth"])", keys[1], keys[2]},
                      clips},
        TrackEditCase{"a move taken away, a scale of 1 for null left alone",
                      [](std::string_view s) {
                          // The second call works on the first one's text, where index 2 still
                          // means the key at 96. Unsaid takes the word out of key 1. Key 2 has no
                          // word to lose, and a scale of 1 is what null stands for, so its bytes
                          // stay.
                          const ScriptEdit first
                              = changeEntry(s, windmill, 1,
                                            keyChange([](EntryChange& c) { c.move = Interpolation::Unsaid; }));
                          return changeEntry(*first.text, windmill, 2, keyChange([](EntryChange& c) {
                              c.scale = 1;
                              c.move = Interpolation::Unsaid;
                          }));
                      },
                      {keys[0], R"([48, [1.50, 2, 3], [0, 90, 0], 2])", keys[2]},
                      clips},
        TrackEditCase{"a key's time changed puts it in its place",
                      [](std::string_view s) {
                          return changeEntry(s, windmill, 2, keyChange([](EntryChange& c) {
                                                 c.ticks = 24;
                                                 c.scale = 3;
                                             }));
                      },
                      {keys[0], R"([24, [1, 2, 3], [0, 180, 0], 3])", keys[1]},
                      clips},
        TrackEditCase{"a clip entry put in",
                      [](std::string_view s) {
                          // The text given last is for a track with nothing to copy from. It has a
                          // blank after the comma, yet the compact layout expects [24,"Wave"]
                          // without one, so the entry must be spelled like its neighbour.
                          return insertEntryLike(s, orlo, keyChange([](EntryChange& c) {
                                                     c.ticks = 24;
                                                     c.clip = "Wave";
                                                 }),
                                                 clipEntryText(24, "Wave"));
                      },
                      keys,
                      {clips[0], R"([24, "Wave"])", clips[1]}},
        TrackEditCase{"a clip renamed and another moved after it",
                      [](std::string_view s) {
                          const ScriptEdit first
                              = changeEntry(s, orlo, 1, keyChange([](EntryChange& c) { c.clip = "Dance \"fast\""; }));
                          return moveEntries(*first.text, orlo, {{0, 72}});
                      },
                      keys,
                      {R"([48, "Dance \"fast\""])", R"([72, "Idle"])"}},
        TrackEditCase{"a key put in like its neighbour before it, with a move of its own",
                      [](std::string_view s) {
                          // The key at 48 comes before 60 and serves as the pattern. It has a
                          // scale and a move, so the scale of 1 is written out in its place and
                          // "linear" takes over from "smooth". With a neighbour at hand the
                          // fallback text can be empty.
                          return insertEntryLike(s, windmill, keyChange([](EntryChange& c) {
                                                     c.ticks = 60;
                                                     c.position = {1, 2.5, -3};
                                                     c.rotation = {0, 120, 0};
                                                     c.scale = 1;
                                                     c.move = Interpolation::Linear;
                                                 }),
                                                 "");
                      },
                      {keys[0], keys[1], R"([60, [1, 2.5, -3], [0, 120, 0], 1, "linear"])", keys[2]},
                      clips},
        TrackEditCase{"a key put in before the first, like it",
                      [](std::string_view s) {
                          return insertEntryLike(s, windmill, keyChange([](EntryChange& c) {
                                                     c.ticks = -12;
                                                     c.position = {0, 0, 0};
                                                     c.rotation = {0, 0, 0};
                                                     c.scale = 2;
                                                 }),
                                                 "");
                      },
                      {R"([-12, [0, 0, 0], [0, 0, 0], 2])", keys[0], keys[1], keys[2]},
                      clips},
        TrackEditCase{"a key at a time that has one replaces it",
                      [](std::string_view s) {
                          // 96 is taken, so the entry there is changed and no fourth one is added.
                          // Position and scale are unset here and keep the old entry's values,
                          // null included.
                          return insertEntryLike(s, windmill, keyChange([](EntryChange& c) {
                                                     c.ticks = 96;
                                                     c.rotation = {0, 200, 0};
                                                 }),
                                                 "");
                      },
                      {keys[0], keys[1], R"([96, [1, 2, 3], [0, 200, 0], null])"},
                      clips},
        TrackEditCase{"two clips set to loop, then one of them not",
                      [](std::string_view s) {
                          const auto loop
                              = [](bool loops) { return keyChange([loops](EntryChange& c) { c.loops = loops; }); };
                          const ScriptEdit first = changeEntry(s, orlo, 0, loop(true));
                          const ScriptEdit second = changeEntry(*first.text, orlo, 1, loop(true));
                          // Turning the flag off has to take out the word and its comma, which
                          // brings entry 0 back to its first bytes; entry 1 keeps its own.
                          return changeEntry(*second.text, orlo, 0, loop(false));
                      },
                      keys,
                      {clips[0], R"([48, "Walk", "loop"])"}}));

// A track or a member the script lacks is made around the first entry, laid out as the
// script's first member, track and entries are.
TEST(ScriptEdit, AFirstEntryMakesItsTrackAndMemberLaidOutAsTheirNeighbours)
{
    const std::string key = keyEntryText(24, {1, 0, -2.5}, {0, 90, 0}, 2);
    struct Case {
        const char* what;
        ScriptTrack track;
        const char* before;
        const char* after;
    };
    // Indents are taken from the script: where Tree stands one blank in, its track gets two and
    // the entry three. An empty object has nothing to copy and gets two blanks a level. The entry
    // text goes in as given, so even the compact file shows blanks inside it. A null member is
    // replaced where it stands, not added again at the end.
    const Case cases[] = {
        {"a new member in a pretty file",
         {"Tree", KeyframesField},
         "{\n  \"Orlo\": {\n    \"RiggedAnimation\": [\n      [0, \"Idle\"]\n    ]\n  }\n}\n",
         "{\n  \"Orlo\": {\n    \"RiggedAnimation\": [\n      [0, \"Idle\"]\n    ]\n  },\n  \"Tree\": {\n"
         "    \"ObjectAnimation\": [\n      [24, [1, 0, -2.5], [0, 90, 0], 2]\n    ]\n  }\n}\n"},
        {"a track its member lacks",
         {"Orlo", KeyframesField},
         "{\n  \"Orlo\": {\n    \"RiggedAnimation\": [\n      [0, \"Idle\"]\n    ]\n  }\n}\n",
         "{\n  \"Orlo\": {\n    \"RiggedAnimation\": [\n      [0, \"Idle\"]\n    ],\n    \"ObjectAnimation\": [\n"
         "      [24, [1, 0, -2.5], [0, 90, 0], 2]\n    ]\n  }\n}\n"},
        {"a compact file",
         {"Tree", KeyframesField},
         R"({"Orlo":{"RiggedAnimation":[[0,"Idle"]]}})",
         R"({"Orlo":{"RiggedAnimation":[[0,"Idle"]]},"Tree":{"ObjectAnimation":[[24, [1, 0, -2.5], [0, 90, 0], 2]]}})"},
        {"CRLF and tabs",
         {"Tree", KeyframesField},
         "{\r\n\t\"Orlo\": {\r\n\t\t\"RiggedAnimation\": [\r\n\t\t\t[0, \"Idle\"]\r\n\t\t]\r\n\t}\r\n}",
         "{\r\n\t\"Orlo\": {\r\n\t\t\"RiggedAnimation\": [\r\n\t\t\t[0, \"Idle\"]\r\n\t\t]\r\n\t},\r\n\t\"Tree\": "
         "{\r\n\t\t\"ObjectAnimation\": [\r\n\t\t\t[24, [1, 0, -2.5], [0, 90, 0], 2]\r\n\t\t]\r\n\t}\r\n}"},
        {"an empty script",
         {"Camera", KeyframesField},
         "{}\n",
         "{\n  \"Camera\": {\n    \"ObjectAnimation\": [\n      [24, [1, 0, -2.5], [0, 90, 0], 2]\n    ]\n  }\n}\n"},
        {"a member that is null",
         {"Tree", KeyframesField},
         R"({"Tree": null, "Orlo": {"RiggedAnimation": []}})",
         R"({"Tree": {"ObjectAnimation": [[24, [1, 0, -2.5], [0, 90, 0], 2]]}, "Orlo": {"RiggedAnimation": []}})"},
        {"a member with nothing in it",
         {"Tree", KeyframesField},
         "{\n \"Tree\": {}\n}",
         "{\n \"Tree\": {\n  \"ObjectAnimation\": [\n   [24, [1, 0, -2.5], [0, 90, 0], 2]\n  ]\n }\n}"},
    };
    for (const Case& c : cases) {
        const ScriptEdit edit = addEntry(c.before, c.track, 24, key);
        ASSERT_TRUE(edit.text) << c.what << ": " << edit.error;
        EXPECT_EQ(*edit.text, c.after) << c.what;
    }

    const ScriptEdit clip
        = addEntry(R"({"Camera": {"ObjectAnimation": []}})", orlo, 48, clipEntryText(48, "Walk", true));
    ASSERT_TRUE(clip.text) << clip.error;
    EXPECT_EQ(*clip.text, R"({"Camera": {"ObjectAnimation": []},"Orlo": {"RiggedAnimation": [[48, "Walk", "loop"]]}})");

    const std::string pretty = layouts[0].render(keys, clips);
    const ScriptEdit added = addEntry(pretty, windmill, 60, key);
    ASSERT_TRUE(added.text) << added.error;
    EXPECT_EQ(*added.text, *insertEntry(pretty, windmill, 60, key).text) << "a track that has keys takes one more";

    // Null is taken as an empty place for a member, but a number isn't: overwriting the 7 would
    // lose something. A script cut short and one whose outermost value is an array are refused as
    // well.
    for (const char* broken : {R"({"Tree": 7})", R"({"Orlo": {)", "[]"}) {
        const ScriptEdit edit = addEntry(broken, {"Tree", KeyframesField}, 24, key);
        EXPECT_FALSE(edit.text) << broken;
        EXPECT_THAT(edit.error, ::testing::HasSubstr("cannot be read")) << broken;
    }
}

TEST(ScriptEdit, AnOddlyLaidOutTrackKeepsItsBlanksWhereTheyStand)
{
    // Blanks before commas, a blank line inside a separator and two blanks ahead of the closing
    // bracket: an edit that laid the track out anew would change at least one of them.
    const std::string odd = "{ \"Windmill\" : { \"ObjectAnimation\" :[ [0,[1,2,3] ,[0,0,0]] ,\n\n"
                            "  [48 , [1,2,3],[0,90,0],2 , \"smooth\"],[96,[1,2,3],[0,180,0]]  ] } }";
    struct Case {
        const char* what;
        ScriptEdit edit;
        const char* after;
    };
    // Separators stay in their places while entries move through them: with key 0 sent to the end,
    // the blank line still follows the first entry. A deletion takes one separator along, for the
    // first key the one after it and for the middle key the one before it, so both drop the blank
    // line and leave the bare comma. Deleting every key leaves empty brackets.
    const Case cases[] = {
        {"a key moved to the end", moveEntries(odd, windmill, {{0, 100}}),
         "{ \"Windmill\" : { \"ObjectAnimation\" :[ [48 , [1,2,3],[0,90,0],2 , \"smooth\"] ,\n\n"
         "  [96,[1,2,3],[0,180,0]],[100,[1,2,3] ,[0,0,0]]  ] } }"},
        {"the first key deleted", deleteEntries(odd, windmill, {0}),
         "{ \"Windmill\" : { \"ObjectAnimation\" :[ [48 , [1,2,3],[0,90,0],2 , \"smooth\"],[96,[1,2,3],[0,180,0]]  "
         "] } }"},
        {"the middle key deleted", deleteEntries(odd, windmill, {1}),
         "{ \"Windmill\" : { \"ObjectAnimation\" :[ [0,[1,2,3] ,[0,0,0]],[96,[1,2,3],[0,180,0]]  ] } }"},
        {"a scale and a move gained, with the entry's own blank",
         changeEntry(odd, windmill, 2, keyChange([](EntryChange& c) {
                         // This entry has no blank after its commas, so the new values get none
                         // either: ,4,"step" goes on after the angles.
                         c.scale = 4;
                         c.move = Interpolation::Step;
                     })),
         "{ \"Windmill\" : { \"ObjectAnimation\" :[ [0,[1,2,3] ,[0,0,0]] ,\n\n"
         "  [48 , [1,2,3],[0,90,0],2 , \"smooth\"],[96,[1,2,3],[0,180,0],4,\"step\"]  ] } }"},
        {"a move taken away with the blank before it",
         changeEntry(odd, windmill, 1, keyChange([](EntryChange& c) { c.move = Interpolation::Unsaid; })),
         "{ \"Windmill\" : { \"ObjectAnimation\" :[ [0,[1,2,3] ,[0,0,0]] ,\n\n"
         "  [48 , [1,2,3],[0,90,0],2],[96,[1,2,3],[0,180,0]]  ] } }"},
        {"every key deleted", deleteEntries(odd, windmill, {0, 1, 2}),
         "{ \"Windmill\" : { \"ObjectAnimation\" :[] } }"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.edit.text) << c.what << ": " << c.edit.error;
        EXPECT_EQ(*c.edit.text, c.after) << c.what;
    }
}

TEST(ScriptEdit, EditsThatCannotBeMadeSayWhyAndMakeNothing)
{
    const std::string script = layouts[0].render(keys, clips);
    struct Case {
        const char* what;
        ScriptEdit edit;
        const char* says;
    };
    // Index 3 on Windmill and 2 on Orlo are one past the end; the second is refused although its
    // change is empty. 1e300 is a fine double, but a float ends near 3.4e38, so the time would
    // turn infinite. A clip's name on a keyframe is refused, not dropped in silence.
    const Case cases[] = {
        {"no such member", moveEntries(script, {"Crane", KeyframesField}, {{0, 5}}), "no \"Crane\" member"},
        {"no such track", deleteEntries(script, {"Orlo", KeyframesField}, {0}), "\"ObjectAnimation\" track"},
        {"no such entry", deleteEntries(script, windmill, {3}), "no entry 3"},
        {"no such entry to change", changeEntry(script, orlo, 2, EntryChange{}), "no entry 2"},
        {"a time beyond a float", moveEntries(script, windmill, {{0, 1e300}}), "finite"},
        {"a clip's name on a keyframe",
         changeEntry(script, windmill, 0, keyChange([](EntryChange& c) { c.clip = "Walk"; })), "clip's name"},
        {"a script that is not one", deleteEntries("{\"Windmill\": {\"ObjectAnimation\": [[0, ", windmill, {0}),
         "cannot be read"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.edit.text) << c.what;
        EXPECT_THAT(c.edit.error, ::testing::HasSubstr(c.says)) << c.what;
    }
}

TEST(ScriptEdit, TheFirstEntryOfAnEmptyTrackIsTheTextGiven)
{
    // With no entry to copy, the fallback text goes in untouched. It lands right after the opening
    // bracket, so the blank that was inside the empty brackets now follows it.
    const ScriptEdit edit
        = insertEntryLike(R"({"Orlo": {"RiggedAnimation": [ ]}})", orlo, keyChange([](EntryChange& c) {
                              c.ticks = 24;
                              c.clip = "Wave";
                          }),
                          clipEntryText(24, "Wave"));
    ASSERT_TRUE(edit.text) << edit.error;
    EXPECT_EQ(*edit.text, R"({"Orlo": {"RiggedAnimation": [[24, "Wave"] ]}})");
}

TEST(ScriptEdit, EntryTicksAreListedInFileOrder)
{
    // The times are out of order in the script, 48 ahead of 12.5, and must not be sorted: the
    // place in this list has to match the index that the edits take.
    const ScriptEntries listed = entryTicks("{\"Cart\": {\"ObjectAnimation\": [[48, [0,0,0], [0,0,0]], [12.5, [0,0,0], "
                                            "[0,0,0], \"step\"]]}}",
                                            {"Cart", KeyframesField});
    ASSERT_TRUE(listed.ticks) << listed.error;
    EXPECT_THAT(*listed.ticks, ::testing::ElementsAre(48.0, 12.5));
    EXPECT_FALSE(entryTicks("{}", {"Cart", KeyframesField}).ticks);
}

TEST(ScriptEdit, NumbersAreWrittenAsTheShortestTextOfTheirFloat)
{
    EXPECT_EQ(numberText(1200.0f), "1200");
    EXPECT_EQ(numberText(0.1f), "0.1");
    EXPECT_EQ(numberText(-30.25f), "-30.25");
    // As a double the product is 2.4000000000000004; narrowing it to float first is what lets the
    // short form be 2.4.
    EXPECT_EQ(numberText(static_cast<float>(0.1 * 24)), "2.4");
    EXPECT_EQ(clipEntryText(96, "Walk"), R"([96, "Walk"])");
    EXPECT_EQ(keyEntryText(24, {-0.0, 1.5, 0}, {0, -0.0, 90}, 1), "[24, [0, 1.5, 0], [0, 0, 90]]");
}

TEST(ScriptEdit, AnEntryIsReadForTheInspector)
{
    const std::string script = layouts[2].render(keys, clips);
    const std::optional<EntryChange> key = readEntry(script, windmill, 1);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ticks, 48.0);
    EXPECT_EQ(key->position, glm::dvec3(1.5, 2, 3));
    EXPECT_EQ(key->rotation, glm::dvec3(0, 90, 0));
    EXPECT_EQ(key->scale, 2.0);
    EXPECT_EQ(key->move, Interpolation::Smooth);
    EXPECT_FALSE(key->clip);

    // A null scale and a missing move both come back unset, so the reader learns that the file
    // says nothing, not that the scale is 1.
    const std::optional<EntryChange> plain = readEntry(script, windmill, 2);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->scale) << "null";
    EXPECT_FALSE(plain->move);

    const std::optional<EntryChange> clip = readEntry(script, orlo, 1);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->ticks, 48.0);
    EXPECT_EQ(clip->clip, "Walk");
    // A clip without the loop word reads as a definite false, while position, a keyframe's field,
    // is unset.
    EXPECT_EQ(clip->loops, false);
    EXPECT_FALSE(clip->position);
    const std::string looping = layouts[0].render(keys, {clips[0], R"([48, "Walk", "loop"])"});
    EXPECT_EQ(readEntry(looping, orlo, 1)->loops, true);

    // Reading past the last entry or from an unknown member gives nothing, and unlike the edits it
    // gives no reason.
    EXPECT_FALSE(readEntry(script, orlo, 2));
    EXPECT_FALSE(readEntry(script, {"Crane", KeyframesField}, 0));
}

} // namespace
