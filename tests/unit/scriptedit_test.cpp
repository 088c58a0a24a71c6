#include "script/scriptedit.h"

#include <gmock/gmock.h>

#include <string>

namespace {

constexpr const char* Key = "[1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60]";

TEST(ScriptEdit, KeyframeTextIsXsFormOnOneLine)
{
    EXPECT_EQ(keyframeText(1200, {-30.0f, 10.0f, 5.5f}, -0.0f, -90.1f, 60.0f),
              "[1200, [ -30, 10, 5.5 ], [ -0, -90.1, 0 ], 60]");
}

struct InsertCase {
    const char* what;
    const char* before;
    double ticks;
    const char* after;
};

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

} // namespace
