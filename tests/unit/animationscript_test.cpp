/*
 * Checks how JSON scripts become keyframe tracks and clip lists, and how animation settings are
 * read from ini text. Most tests give a literal script to parse() and then look at the returned
 * members or at the exception. The routing tests go one step further and apply the members to a
 * small scene tree, while another builds a filter from such a tree. Messages are checked through a
 * LogCapture, which has to exist before the call that logs. The settings tests write a small file
 * to the temporary folder, read it back through settingsText and animationSettingsIn, and compare
 * both the values and the log.
 */
#include "scene/armatureobject.h"
#include "scene/sceneobject.h"
#include "script/animationscript.h"

#include "support/logcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using nlohmann::json;

// Passes no member filter, so members are read whether or not a scene object matches them. Times
// in the result are ticks divided by the rate: at the default 24, a key at 48 ticks lands at 2
// seconds.
std::vector<ScriptMember> parse(const std::string& text, float ticksPerSecond = 24.0f)
{
    std::istringstream stream(text);
    return parseAnimationScript(stream, ticksPerSecond);
}

// A key is an array of time in ticks, position, rotation in degrees and an optional scale. The
// time comes back through the last argument, apart from the keyframe.
TEST(AnimationScript, BuildsKeyframesFromTicksDegreesAndScale)
{
    // Starts at a value the key cannot give, so the check for 0 proves that the call wrote it.
    float time = -1.0f;
    const Keyframe key = scriptKeyframe(json::parse("[0, [1, 2, 3], [0, 90, 0]]"), 24.0f, time);
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(key.position, glm::vec3(1, 2, 3));
    // The script's 90 degrees are stored as radians: 90 * pi / 180 = 1.5707964.
    EXPECT_NEAR(key.angles.y, 1.5707964f, 1e-6);
    EXPECT_EQ(key.scale, 1.0f);
    EXPECT_NEAR(key.rotation.x, 0.0f, 1e-6);
    // A quaternion holds the half angle: for 90 degrees about y, both y and w are the sine and
    // cosine of 45 degrees, 0.7071.
    EXPECT_NEAR(key.rotation.y, 0.70710677f, 1e-6);
    EXPECT_NEAR(key.rotation.z, 0.0f, 1e-6);
    EXPECT_NEAR(key.rotation.w, 0.70710677f, 1e-6);

    // 48 ticks at 24 a second give 2 seconds, and the fourth element goes into scale as it stands.
    const Keyframe camera = scriptKeyframe(json::parse("[48, [0, 0, 0], [0, 0, 0], 30]"), 24.0f, time);
    EXPECT_EQ(time, 2.0f);
    EXPECT_EQ(camera.scale, 30.0f);

    // Null, an empty array and an empty object in the scale's place all count as no scale and
    // leave it at 1, rather than failing the key.
    for (const char* noScale : {"[0,[0,0,0],[0,0,0],null]", "[0,[0,0,0],[0,0,0],[]]", "[0,[0,0,0],[0,0,0],{}]"}) {
        EXPECT_EQ(scriptKeyframe(json::parse(noScale), 24.0f, time).scale, 1.0f) << noScale;
    }
    // true reads as 1, and at one tick a second that is 1 second. The other keys in this test give
    // 0 or 2, so the 1 can't be left over from them.
    EXPECT_EQ(scriptKeyframe(json::parse("[true,[0,0,0],[0,0,0]]"), 1.0f, time).scale, 1.0f);
    EXPECT_EQ(time, 1.0f) << "booleans count as numbers";
}

// The move word is looked for in the last element of a key, and the scale in the fourth. The two
// are read by separate functions, so each case checks both on the same key to show that neither
// mistakes the other's value for its own.
TEST(AnimationScript, AKeyMayEndWithHowItMovesOn)
{
    struct Case {
        const char* key;
        Interpolation move;
        float scale;
    };
    // A word straight after the rotation sits in the scale's place and must leave the scale at 1.
    // With 30, 7, "step" the word still counts although a stray number stands before it. A key
    // that ends with a number names no move and gives Unsaid.
    for (const Case c : {Case{R"([0, [1,2,3], [0,90,0], 30, "smooth"])", Interpolation::Smooth, 30.0f},
                         Case{R"([0, [1,2,3], [0,90,0], "step"])", Interpolation::Step, 1.0f},
                         Case{R"([0, [1,2,3], [0,90,0], null, "linear"])", Interpolation::Linear, 1.0f},
                         Case{R"([0, [1,2,3], [0,90,0], 30, 7, "step"])", Interpolation::Step, 30.0f},
                         Case{R"([0, [1,2,3], [0,90,0], 30])", Interpolation::Unsaid, 30.0f},
                         Case{R"([0, [1,2,3], [0,90,0], 30, 7])", Interpolation::Unsaid, 30.0f},
                         Case{R"([0, [1,2,3], [0,90,0]])", Interpolation::Unsaid, 1.0f}}) {
        const json key = json::parse(c.key);
        float time = -1.0f;
        const Keyframe keyframe = scriptKeyframe(key, 24.0f, time);
        EXPECT_EQ(scriptInterpolation(key), c.move) << c.key;
        EXPECT_EQ(keyframe.scale, c.scale) << c.key;
        EXPECT_EQ(keyframe.position, glm::vec3(1, 2, 3)) << c.key;
    }
    // A string that is not one of the three words fails the load, and "Smooth" shows that case
    // matters. These go through parse() because the error has to name the member, which a lone key
    // doesn't know.
    for (const char* key : {R"([0, [1,2,3], [0,90,0], 30, "Smooth"])", R"([0, [1,2,3], [0,90,0], "ease"])"}) {
        try {
            parse(std::string(R"({"Cart": {"ObjectAnimation": [)") + key + "]}}");
            // Reached only if parse() came back without throwing.
            ADD_FAILURE() << key << " was taken";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("\"Cart\"")) << key;
            EXPECT_THAT(error.what(), ::testing::HasSubstr("\"linear\", \"step\" or \"smooth\"")) << key;
        }
    }
}

// The expected keyframes are worked out here from the neighbouring keys and compared exactly,
// without a tolerance. A change in the order of the float operations inside sample() can therefore
// fail this test even if the curve is the same.
TEST(AnimationScript, ScriptsThatNameNoMoveLoadAsBefore)
{
    // A track without moves samples exactly as tracks always have, eased or not.
    const auto members = parse(R"({"Cart": {"ObjectAnimation": [[0, [0,0,0], [0,0,0], 4], [24, [2,0,0], [0,90,0]],
                                                                [72, [3,1,0], [0,0,30], 2, 9]]}})");
    const AnimationTrack& track = *members.at(0).track;
    // With no move word in any key the list stays empty instead of being filled with Unsaid. The 9
    // that ends the last key is no word, so it doesn't fill the list either.
    EXPECT_TRUE(track.moves.empty());
    // The keys lie at 0, 1 and 3 seconds. 0.3 falls in the first gap and the others in the second,
    // which is 2 seconds long: 1.7 gives f = 0.7 / 2 = 0.35.
    for (const float t : {0.3f, 1.2f, 1.7f, 2.9f}) {
        const auto p = t < 1.0f ? 0u : 1u;
        const float f = (t - track.times[p]) / (track.times[p + 1] - track.times[p]);
        EXPECT_EQ(*track.sample(t, false), interpolateKeyframes(track.keys[p], track.keys[p + 1], f)) << t;
        // The cosine ease for tracks whose keys name no move: 0.35 becomes about 0.273, and 0.5
        // stays 0.5.
        const float eased = 0.5f - std::cos(f * 3.1415927f) * 0.5f;
        EXPECT_EQ(*track.sample(t, true), interpolateKeyframes(track.keys[p], track.keys[p + 1], eased)) << t;
    }
}

// What stands where a word belongs and is none is said, once a track, naming the member, the
// key and the value; the key moves as its track does, the clip plays as it would.
TEST(AnimationScript, WhatIsNoMoveWordIsSaidOnceATrack)
{
    struct Case {
        const char* script;
        const char* says; // empty: nothing is said
    };
    // Where both entries of a script are wrong, only the first is reported. A null in the fourth
    // place is a missing scale and stays quiet, but a null after the scale stands where the move
    // belongs. For clips the only word is "loop", and it has to come last: followed by 2 it is
    // reported and doesn't loop.
    const Case cases[] = {
        {R"({"Cart": {"ObjectAnimation": [[0, [0,0,0], [0,0,0], 4, null], [24, [1,0,0], [0,0,0], 4, null]]}})",
         "the keyframe at 0 ticks of \"Cart\" ends with null where its move"},
        {R"({"Cart": {"ObjectAnimation": [[0, [0,0,0], [0,0,0]], [24, [1,0,0], [0,0,0], 4, 7]]}})",
         "the keyframe at 24 ticks of \"Cart\" ends with 7 where its move"},
        {R"({"Doll": {"RiggedAnimation": [[0, "Lift", "step"], [24, "Lift", "linear"]]}})",
         "the clip entry at 0 ticks of \"Doll\" has \"step\" after its clip"},
        {R"({"Cart": {"ObjectAnimation": [[0, [0,0,0], [0,0,0], 4, "step"], [24, [1,0,0], [0,0,0], null]]}})", ""},
        {R"({"Doll": {"RiggedAnimation": [[0, "Lift", "loops"], [24, "Lift", "loop", 2]]}})",
         "the clip entry at 0 ticks of \"Doll\" has \"loops\" after its clip"},
        {R"({"Doll": {"RiggedAnimation": [[0, "Lift", "loop", 2]]}})",
         "the clip entry at 0 ticks of \"Doll\" has \"loop\" after its clip"},
        {R"({"Doll": {"RiggedAnimation": [[0, "Lift"], [24, "Walk", "loop"]]}})", ""},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so lines logged by an earlier script don't count here.
        const LogCapture log;
        const auto members = parse(c.script);
        ASSERT_EQ(members.size(), 1u) << c.script;
        if (std::string(c.says).empty()) {
            EXPECT_EQ(log.text(), "") << c.script;
            continue;
        }
        // Stops the test if the count is wrong, since the next line reads the first entry.
        ASSERT_EQ(log.lines().size(), 1u) << log.text();
        EXPECT_THAT(log.lines()[0], ::testing::HasSubstr(c.says));
        // Asks move(0) instead of moves[0], because the list is empty when no key names a move.
        // The quiet cases have left the loop by now, among them the one whose first key really
        // does step.
        if (members[0].track) {
            EXPECT_EQ(members[0].track->move(0), Interpolation::Unsaid) << c.script;
        }
        if (members[0].clips) {
            // A word that was reported must not switch looping on, however close it is to "loop".
            EXPECT_THAT(members[0].clips->loops, ::testing::Each(false)) << c.script;
        }
    }
}

// Times, keys and moves are parallel lists, so sorting has to reorder all three together.
TEST(AnimationScript, SortingKeepsEachKeyWithItsMove)
{
    const LogCapture log;
    const auto members = parse(R"({"Cart": {"ObjectAnimation": [[48, [2,0,0], [0,0,0], "step"], [0, [0,0,0], [0,0,0]],
                                                                [24, [1,0,0], [0,0,0], 1, "smooth"]]}})");
    const AnimationTrack& track = *members.at(0).track;
    EXPECT_THAT(track.times, ::testing::ElementsAre(0.0f, 1.0f, 2.0f));
    // Step was written first and ends up last with its key at 48 ticks. Since other keys name a
    // move, the key at 0 ticks that names none holds its place in the list with Unsaid.
    EXPECT_THAT(track.moves, ::testing::ElementsAre(Interpolation::Unsaid, Interpolation::Smooth, Interpolation::Step));
    EXPECT_EQ(track.keys[2].position.x, 2.0f);
}

// Pins the order of the Euler angles: x is applied first, then y, then z. All three angles are
// non-zero and differ, so another order gives another rotation.
TEST(AnimationScript, EulerQuaternionMatchesSeparateAxisRotations)
{
    const glm::vec3 angles(0.3f, -0.7f, 1.1f);
    const glm::quat expected = glm::angleAxis(angles.z, glm::vec3(0, 0, 1))
                               * glm::angleAxis(angles.y, glm::vec3(0, 1, 0))
                               * glm::angleAxis(angles.x, glm::vec3(1, 0, 0));
    const glm::quat q = quaternionFromEuler(angles);
    // q and -q are the same rotation, so the dot product of two equal orientations may be 1 or -1;
    // the absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.0f, 1e-5);
}

// The JSON library keeps object members sorted by name, so the order in the file is lost: Camera,
// Empty, Orlo, although Orlo is written first.
TEST(AnimationScript, ParsesMembersTracksAndClipsInNameOrder)
{
    const auto members = parse(R"({
        "Orlo": {"ObjectAnimation": [[0, [0,0,0], [0,0,0]], [24, [2,0,0], [0,0,0]]],
                 "RiggedAnimation": [[0, "Idle"], [24, "Walk"]]},
        "Camera": {"ObjectAnimation": []},
        "Empty": null
    })");
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].fragment, "Camera");
    ASSERT_TRUE(members[0].track);
    // An empty list still makes a track, one without keys. That differs from the null member
    // below, which is kept in the result but has no track at all.
    EXPECT_TRUE(members[0].track->keys.empty());
    EXPECT_FALSE(members[1].track);
    const ScriptMember& orlo = members[2];
    // Must hold before the checks below dereference either of them.
    ASSERT_TRUE(orlo.track && orlo.clips);
    EXPECT_THAT(orlo.track->times, ::testing::ElementsAre(0.0f, 1.0f));
    EXPECT_THAT(orlo.clips->startTimes, ::testing::ElementsAre(0.0f, 1.0f));
    EXPECT_THAT(orlo.clips->clipNames, ::testing::ElementsAre("Idle", "Walk"));
}

// Entries may stand in any order in the script. Sorting must be stable, because keys that share a
// time are told apart only by the order in which they were written.
TEST(AnimationScript, SortsOutOfOrderEntriesStablyAndSaysSo)
{
    const LogCapture log;
    const auto members = parse(R"({"Cart": {
        "ObjectAnimation": [[48, [2,0,0], [0,0,0]], [0, [0,0,0], [0,0,0]], [48, [3,0,0], [0,0,0]]],
        "RiggedAnimation": [[24, "Walk", "loop"], [0, "Idle"]]}})");
    const std::string output = log.text();
    const AnimationTrack& track = *members.at(0).track;
    EXPECT_THAT(track.times, ::testing::ElementsAre(0.0f, 2.0f, 2.0f));
    // Both keys at 48 ticks land at 2 seconds, and the one written first, with x = 2, stays ahead
    // of the one with x = 3.
    EXPECT_EQ(track.keys[1].position.x, 2.0f);
    EXPECT_EQ(track.keys[2].position.x, 3.0f);
    EXPECT_THAT(members[0].clips->clipNames, ::testing::ElementsAre("Idle", "Walk"));
    // The loop flag moves with its clip: Walk was written first and is now second.
    EXPECT_THAT(members[0].clips->loops, ::testing::ElementsAre(false, true));
    EXPECT_THAT(output, ::testing::HasSubstr("\"Cart\""));
    // Two lists are out of order, the track and the clips, and two lines are logged in all.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 2);
    for (const LogCapture::Message& message : log.messages()) {
        EXPECT_EQ(message.level, Log::Level::Warning) << message.text;
    }
}

// The bad texts go from the outside in: broken JSON, a top level that is no object, a member that
// is a number, a position with two numbers, a time given as a string, and a clip name that is a
// number.
TEST(AnimationScript, RejectsScriptsThatAreNotScripts)
{
    for (const char* text : {"{\"Orlo\": ", "[1, 2]", "42", "\"text\"", "{\"Orlo\": 5}",
                             "{\"Orlo\": {\"ObjectAnimation\": [[0, [0, 0], [0, 0, 0]]]}}",
                             "{\"Orlo\": {\"ObjectAnimation\": [[\"0\", [0, 0, 0], [0, 0, 0]]]}}",
                             "{\"Orlo\": {\"RiggedAnimation\": [[0, 7]]}}"}) {
        EXPECT_ANY_THROW(parse(text)) << text;
    }
    // A script with nothing in it is valid and gives no members. An empty array passes as well,
    // though an array with elements is refused above.
    for (const char* text : {"null", "{}", "[]"}) {
        EXPECT_TRUE(parse(text).empty()) << text;
    }
}

// 1e39 and 1e300 fit the double that JSON numbers are read into, but not a float, whose largest
// value is about 3.4e38. Narrowing them unchecked would not give a usable time or position, so the
// load has to fail.
TEST(AnimationScript, NumbersBeyondAFloatFailTheLoadNamingMemberAndValue)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"time", R"({"Cart": {"ObjectAnimation": [[1e39, [0,0,0], [0,0,0]]]}})"},
        {"position", R"({"Cart": {"ObjectAnimation": [[0, [0,1e300,0], [0,0,0]]]}})"},
        {"rotation", R"({"Cart": {"ObjectAnimation": [[0, [0,0,0], [0,0,-1e39]]]}})"},
        {"scale", R"({"Cart": {"ObjectAnimation": [[0, [0,0,0], [0,0,0], 1e39]]}})"},
        {"clip time", R"({"Cart": {"RiggedAnimation": [[1e300, "Walk"]]}})"},
    };
    for (const auto& [what, text] : cases) {
        try {
            parse(text);
            ADD_FAILURE() << what << " was taken";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("\"Cart\"")) << what;
            // The message prints the number with a sign in its exponent, 1e+39 for the script's
            // 1e39, hence the escaped plus.
            EXPECT_THAT(error.what(), ::testing::ContainsRegex("1e\\+(39|300)")) << what;
        }
    }
    // The largest float itself still fits.
    EXPECT_NO_THROW(parse(R"({"Cart": {"ObjectAnimation": [[0, [3.4028234e38,0,0], [0,0,0]]]}})"));
}

// The filter made from the scene decides by name which members are read at all. An entry meant for
// another scene therefore can't fail the load, whatever its keys look like.
TEST(AnimationScript, MembersThatMatchNothingArePassedOverUnread)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    new SceneObject("Cart", glm::mat4(1.0f), &root);
    // Valid JSON, but its key has a string for a time and a number for a position, so reading it
    // as a keyframe would throw.
    const std::string malformedStray = R"("Nowhere": {"ObjectAnimation": [["x", 5]]})";

    std::istringstream good(R"({"Cart": {"ObjectAnimation": [[0, [1,0,0], [0,0,0]]]}, )" + malformedStray + "}");
    const auto members = parseAnimationScript(good, 24.0f, membersMatching(&root));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].fragment, "Cart");

    // All or nothing still holds for members that match.
    std::istringstream bad(R"({"Cart": {"ObjectAnimation": [[0, [1,0], [0,0,0]]]}, )" + malformedStray + "}");
    // Cart matches an object and its position has only two numbers, so the filter doesn't spare
    // it.
    EXPECT_THROW(parseAnimationScript(bad, 24.0f, membersMatching(&root)), std::runtime_error);
}

// Tracks go to one of two outputs, character or camera, while clips are handed to the matched
// object's armatures. The names in the script are fragments: "Orlo" finds "Orlo_Body.001".
TEST(AnimationScript, RoutesTracksAndHandsClipsToTheWholeSubtree)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    auto* orlo = new SceneObject("Orlo_Body.001", glm::mat4(1.0f), &root);
    auto* armature = new ArmatureObject("Armature", glm::mat4(1.0f), orlo);
    // A bone below the armature, two levels under the object that the script names. It shows that
    // clips reach deeper than direct children.
    auto* bone = armature->createChild("Head", glm::mat4(1.0f), armature);
    new SceneObject("CameraRig", glm::mat4(1.0f), &root);

    const auto members = parse(R"({
        "Orlo": {"ObjectAnimation": [[0, [1,0,0], [0,0,0]]], "RiggedAnimation": [[24, "Walk", "loop"]]},
        "CameraRig": {"ObjectAnimation": [[0, [0,5,0], [0,0,0], 30]]},
        "Nowhere": {"ObjectAnimation": [[0, [9,9,9], [0,0,0]]]}
    })");
    AnimationTrack character, camera;
    // Nowhere matches no object. Its track must not turn up in either output, which the key counts
    // and values below would show.
    applyAnimationScript(members, &root, character, camera);

    ASSERT_EQ(character.keys.size(), 1u);
    EXPECT_EQ(character.keys[0].position.x, 1.0f);
    ASSERT_EQ(camera.keys.size(), 1u);
    EXPECT_EQ(camera.keys[0].scale, 30.0f);
    // The matched object is marked as animated, besides its track being copied to the output.
    EXPECT_TRUE(orlo->_animation);
    const auto* head = dynamic_cast<ArmatureObject*>(bone);
    // 24 ticks become 1 second. Start times, names and loop flags are parallel lists, one entry
    // for each clip.
    EXPECT_THAT(head->_clipStartTimes, ::testing::ElementsAre(1.0f));
    EXPECT_THAT(head->_clipNames, ::testing::ElementsAre("Walk"));
    EXPECT_THAT(head->_clipLoops, ::testing::ElementsAre(true));
    EXPECT_THAT(armature->_clipNames, ::testing::ElementsAre("Walk"));
}

// "OrloCamera" would fit both outputs, and the character takes it. The camera stays empty, so the
// track isn't handed out twice.
TEST(AnimationScript, EmptyMemberNameMatchesTheRootAndOrloWinsOverCamera)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    new SceneObject("OrloCamera", glm::mat4(1.0f), &root);
    const auto members = parse(R"({"": {"ObjectAnimation": [[0, [0,1,0], [0,0,0]]]},
                                   "OrloCamera": {"ObjectAnimation": [[0, [0,2,0], [0,0,0]]]}})");
    AnimationTrack character, camera;
    applyAnimationScript(members, &root, character, camera);
    EXPECT_TRUE(root._animation);
    // A y of 2 shows that the character got OrloCamera's track and not the one of the member with
    // the empty name, whose y is 1.
    EXPECT_EQ(character.keys.at(0).position.y, 2.0f);
    EXPECT_TRUE(camera.keys.empty());
}

TEST(AnimationScript, SettingsDefaultsAndBadTickRate)
{
    const auto path = std::filesystem::temp_directory_path() / "quillmoor_animation_settings.ini";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read below.
    std::ofstream(path) << "[Animation]\nspeed = 2\ntimeOffset = 100.5\nticksPerSecond = 0\n";
    const LogCapture log;
    // The path is given twice: once to read the text, and once to name the file in messages.
    const AnimationSettings settings = animationSettingsIn(settingsText(path.string()), path.string());
    const std::string output = log.text();
    EXPECT_EQ(settings.speed, 2.0f);
    EXPECT_EQ(settings.timeOffset, 100.5f);
    // Ticks are divided by this rate, so 0 can't be used; the default of 24 takes its place and
    // the log names the setting.
    EXPECT_EQ(settings.ticksPerSecond, 24.0f);
    EXPECT_EQ(settings.animationPath, "animation.json");
    EXPECT_THAT(output, ::testing::HasSubstr("ticksPerSecond"));
    std::filesystem::remove(path);

    // A file that isn't there gives the defaults and doesn't throw.
    const AnimationSettings defaults
        = animationSettingsIn(settingsText("/nonexistent/settings.ini"), "/nonexistent/settings.ini");
    EXPECT_EQ(defaults.speed, 1.0f);
    EXPECT_EQ(defaults.ticksPerSecond, 24.0f);
}

// Each setting that cannot mean what it says: one line naming it, its value as written and
// what is used instead, which the settings then hold. Values that mean what they say are
// taken without a word.
struct SettingCase {
    const char* line; // as written in the file
    // What the settings must hold afterwards. A setting that the line doesn't name keeps its
    // default: 1 for speed, 0 for timeOffset.
    float speed;
    float timeOffset;
    const char* says; // after the path; empty: nothing is said
};

// GoogleTest finds this through the type's namespace and prints the ini line in failures instead
// of the raw bytes of the struct.
void PrintTo(const SettingCase& c, std::ostream* os)
{
    *os << c.line;
}

class AnimationSettingsSaySo : public ::testing::TestWithParam<SettingCase> {};

TEST_P(AnimationSettingsSaySo, OneLineForEachValueThatCannotBeUsed)
{
    const SettingCase& c = GetParam();
    const auto path = std::filesystem::temp_directory_path() / "quillmoor_animation_setting.ini";
    std::ofstream(path) << "[Animation]\n" << c.line << "\n";
    const LogCapture log;
    const AnimationSettings settings = animationSettingsIn(settingsText(path.string()), path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(settings.speed, c.speed);
    EXPECT_EQ(settings.timeOffset, c.timeOffset);
    if (std::string(c.says).empty()) {
        EXPECT_EQ(log.text(), "");
    } else {
        // Compares the whole list, so a second line fails as well. The table's line is repeated in
        // the message, for example "Error: speed = 0 in <path> must be above 0; using 1.", and
        // must be spelt as the message prints it.
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"Error: " + std::string(c.line) + " in " + path.string() + " " + c.says});
    }
}

// Too large and not finite are told apart. 1e30 fits a float and is capped at 100, but 1e300 does
// not fit and falls back to the default 1. 100 itself is accepted and 101 is capped. The whole
// value must be a decimal number, so 2abc and 0x2 are refused. The ticksPerSecond rows are checked
// by their message alone, since the struct has no field for that value.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimationSettingsSaySo,
    ::testing::Values(SettingCase{"speed = 2.5", 2.5f, 0.0f, ""}, SettingCase{"speed = 100", 100.0f, 0.0f, ""},
                      SettingCase{"speed = 0", 1.0f, 0.0f, "must be above 0; using 1."},
                      SettingCase{"speed = -1", 1.0f, 0.0f, "must be above 0; using 1."},
                      SettingCase{"speed = nan", 1.0f, 0.0f, "is not a finite number; using 1."},
                      SettingCase{"speed = inf", 1.0f, 0.0f, "is not a finite number; using 1."},
                      SettingCase{"speed = 1e300", 1.0f, 0.0f, "is not a finite number; using 1."},
                      SettingCase{"speed = 1e30", 100.0f, 0.0f, "is more than the clock can follow; using 100."},
                      SettingCase{"speed = 101", 100.0f, 0.0f, "is more than the clock can follow; using 100."},
                      SettingCase{"timeOffset = 12.5", 1.0f, 12.5f, ""},
                      SettingCase{"timeOffset = -5", 1.0f, 0.0f, "must not be negative; using 0."},
                      SettingCase{"timeOffset = -inf", 1.0f, 0.0f, "is not a finite number; using 0."},
                      SettingCase{"timeOffset = 1e39", 1.0f, 0.0f, "is not a finite number; using 0."},
                      SettingCase{"speed = 2abc", 1.0f, 0.0f, "is not a finite number; using 1."},
                      SettingCase{"speed = 0x2", 1.0f, 0.0f, "is not a finite number; using 1."},
                      SettingCase{"timeOffset = soon", 1.0f, 0.0f, "is not a finite number; using 0."},
                      SettingCase{"ticksPerSecond = 0.5", 1.0f, 0.0f, "is not a number from 1 to 100000; using 24."},
                      SettingCase{"ticksPerSecond = 24fps", 1.0f, 0.0f, "is not a number from 1 to 100000; using 24."},
                      SettingCase{"ticksPerSecond = 1e-30", 1.0f, 0.0f,
                                  "is not a number from 1 to 100000; using 24."}));

// Inputs the fuzz targets (fuzz/) found faults with, kept so the faults stay fixed.
struct AnimationSettingsCase {
    // Used in the file's name and as the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    const char* text;
    // Filled in the order speed, timeOffset, ticksPerSecond. These three are the ones compared;
    // the animation path is not.
    AnimationSettings expected;
    // Whether the log names ticksPerSecond. False doesn't mean a quiet log: a bad speed is
    // reported too, but this table doesn't check for that.
    bool reported;
};

void PrintTo(const AnimationSettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class NonFiniteAnimationSettings : public ::testing::TestWithParam<AnimationSettingsCase> {};

// "nan", "inf" and values beyond a float's range read as numbers; taken as they were, the
// clock became an infinity (or a NaN at a zero frame time) and the show stalled.
TEST_P(NonFiniteAnimationSettings, FallBackToTheDefaults)
{
    const AnimationSettingsCase& c = GetParam();
    // Each case writes a file of its own, named after the case.
    const auto path
        = std::filesystem::temp_directory_path() / (std::string("quillmoor_fuzzregression_") + c.name + ".ini");
    std::ofstream(path) << c.text;

    const LogCapture log;
    const AnimationSettings settings = animationSettingsIn(settingsText(path.string()), path.string());
    const std::string output = log.text();
    std::filesystem::remove(path);

    EXPECT_EQ(settings.speed, c.expected.speed);
    EXPECT_EQ(settings.timeOffset, c.expected.timeOffset);
    EXPECT_EQ(settings.ticksPerSecond, c.expected.ticksPerSecond);
    EXPECT_EQ(output.find("ticksPerSecond") != std::string::npos, c.reported) << output;
}

// 3.4e38 is still a finite float, so it is capped at MaximumSpeed, while inf and nan fall back to
// 1. In nan_speed the valid offset of 5 survives next to the bad speed: settings are judged one by
// one.
INSTANTIATE_TEST_SUITE_P(
    Fuzzed, NonFiniteAnimationSettings,
    ::testing::Values(
        AnimationSettingsCase{"infinite_speed", "[Animation]\nspeed=inf", {1.0f, 0.0f, 24.0f}, false},
        AnimationSettingsCase{"nan_speed", "[Animation]\nspeed = nan\ntimeOffset = 5\n", {1.0f, 5.0f, 24.0f}, false},
        AnimationSettingsCase{"infinite_offset", "[Animation]\ntimeOffset = -inf\n", {1.0f, 0.0f, 24.0f}, false},
        AnimationSettingsCase{"offset_beyond_float", "[Animation]\ntimeOffset = 1e39\n", {1.0f, 0.0f, 24.0f}, false},
        AnimationSettingsCase{"largest_float_speed",
                              "[Animation]\nspeed = 3.4e38\n",
                              {MaximumSpeed, 0.0f, 24.0f},
                              false},
        AnimationSettingsCase{"ticks_beyond_float", "[Animation]\nticksPerSecond = 1e39\n", {1.0f, 0.0f, 24.0f}, true}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
