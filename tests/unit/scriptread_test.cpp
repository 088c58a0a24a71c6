/*
 * Checks the three outcomes of reading a script file in one call: a full result, a result holding
 * only an error, and no result when a stop was asked for. The fixture supplies the folder and the
 * scene whose object names decide which members count.
 */
#include "script/scriptread.h"

#include "scriptfolder.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <stop_token>

namespace fs = std::filesystem;

namespace {

using ScriptReadTest = ScriptFolder;

TEST_F(ScriptReadTest, ReadScriptGivesAllTheShowNeedsOrWhyNot)
{
    AnimationSettings settings;
    settings.ticksPerSecond = 24.0f;
    const MemberFilter matches = membersMatchingNames(&root);

    write(TwoMembers);
    std::optional<ScriptRead> read = readScript(settings, path().string(), matches);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->loaded()) << read->error;
    // The third member, Nobody, names no object, so its malformed track neither counts nor fails
    // the read.
    EXPECT_EQ(read->members.size(), 2u);
    EXPECT_EQ(read->cameraMember, "Camera");
    ASSERT_EQ(read->rows.size(), 2u);
    EXPECT_EQ(read->rows[0].track.member, "Camera");
    EXPECT_THAT(read->rows[0].ticks, ::testing::ElementsAre(0.0, 48.0));
    // The last key is at tick 48, and 48 / 24 ticks a second is 2 seconds.
    EXPECT_FLOAT_EQ(read->end, 2.0f);
    EXPECT_EQ(read->text, TwoMembers);

    const struct {
        const char* name;
        const char* text; // null: no file
        const char* error;
    } faults[] = {
        {"cut short", R"({"Camera": {"ObjectAnimation": [[0, [0, 0)", "parse error"},
        {"not an object", "[1, 2]", "must be an object"},
        {"a position that is text", R"({"Camera": {"ObjectAnimation": [[0, ["0", 0, 0], [0, 0, 0]]]}})", "Camera"},
        {"missing", nullptr, "cannot be opened"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        if (fault.text) {
            write(fault.text);
        } else {
            // The case before left a file behind, which would be read instead.
            fs::remove(path());
        }
        read = readScript(settings, path().string(), matches);
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->loaded());
        EXPECT_THAT(read->error, ::testing::HasSubstr(fault.error));
        EXPECT_TRUE(read->members.empty());
        EXPECT_TRUE(read->rows.empty());
    }

    // A good script again, so that only the stop can explain the empty result.
    write(TwoMembers);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(readScript(settings, path().string(), matches, stop.get_token()));
}

} // namespace
