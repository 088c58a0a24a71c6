#include "scene/importhelpers.h"

#include "importtesting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Stand-ins for the helper: scripts that end the way a failing helper would.
struct HelperCase {
    const char* name;
    const char* script;
    ImportOutcome::Kind kind;
    const char* body;
};

void PrintTo(const HelperCase& c, std::ostream* os)
{
    *os << c.name;
}

class HelperEndings : public ::testing::TestWithParam<HelperCase> {};

TEST_P(HelperEndings, EachEndIsTold)
{
    const ScratchFolder folder;
    const HelperCase& c = GetParam();
    const std::string helper = folder.write("helper", std::string("#!/bin/sh\n") + c.script + "\n", true);
    ImportLimits limits;
    limits.timeLimit = std::chrono::milliseconds(300);
    const std::vector<ImportOutcome> outcomes = readInHelpers({"model.obj"}, limits, helper);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, c.kind);
    EXPECT_EQ(outcomes[0].body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, HelperEndings,
    ::testing::Values(
        HelperCase{"scene", "printf 'Sbytes'", ImportOutcome::Kind::Scene, "bytes"},
        HelperCase{"null", "printf 'Nno such file'", ImportOutcome::Kind::Null, "no such file"},
        HelperCase{"refused", "printf 'Rtoo deep'", ImportOutcome::Kind::Failed, "too deep"},
        HelperCase{"crash", "printf 'Spart'; kill -SEGV $$", ImportOutcome::Kind::Failed,
                   "the importer crashed (signal 11)"},
        HelperCase{"abort", "kill -ABRT $$", ImportOutcome::Kind::Failed, "the importer crashed (signal 6)"},
        HelperCase{"exit", "printf 'Sbytes'; exit 3", ImportOutcome::Kind::Failed,
                   "the importer ended with exit code 3"},
        HelperCase{"silent", "exit 0", ImportOutcome::Kind::Failed, "the importer gave no answer"},
        HelperCase{"garbled", "printf 'Xbytes'", ImportOutcome::Kind::Failed,
                   "the importer gave an answer that cannot be read"},
        HelperCase{"hang", "exec sleep 30", ImportOutcome::Kind::Failed, "the importer took longer than 0.3 s"},
        // Output closed early, the process still going: the limit still holds.
        HelperCase{"quiet_hang", "exec sleep 30 >&-", ImportOutcome::Kind::Failed,
                   "the importer took longer than 0.3 s"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ReadInHelpers, MissingHelperIsToldForEveryFile)
{
    const std::vector<ImportOutcome> outcomes = readInHelpers({"a.obj", "b.obj"}, {}, "/no/such/quillmoor-import");
    ASSERT_EQ(outcomes.size(), 2u);
    for (const ImportOutcome& outcome : outcomes) {
        EXPECT_EQ(outcome.kind, ImportOutcome::Kind::Failed);
        EXPECT_THAT(outcome.body, AllOf(HasSubstr("/no/such/quillmoor-import could not be started"),
                                        HasSubstr("No such file or directory")));
    }
}

// Each stand-in notes its start and end in a shared log and answers with its argument, so
// the log shows how many ran at once and the outcomes show their order.
TEST(ReadInHelpers, RunsAtMostTheAllowedNumberAtOnceAndKeepsThePathsOrder)
{
    const ScratchFolder folder;
    const std::string log = (folder.path() / "log").string();
    const std::string helper
        = folder.write("helper", "#!/bin/sh\necho + >> " + log + "\nsleep $1\necho - >> " + log + "\nprintf \"N$1\"\n",
                       true);
    ImportLimits limits;
    limits.parallel = 2;
    const std::vector<ImportOutcome> outcomes = readInHelpers({"0.3", "0.1", "0.2", "0.1", "0"}, limits, helper);

    std::vector<std::string> bodies;
    for (const ImportOutcome& outcome : outcomes) {
        bodies.push_back(outcome.body);
    }
    EXPECT_THAT(bodies, ElementsAre("0.3", "0.1", "0.2", "0.1", "0"));
    std::ifstream lines(log);
    int running = 0;
    int most = 0;
    for (std::string line; std::getline(lines, line);) {
        running += line == "+" ? 1 : -1;
        most = std::max(most, running);
    }
    EXPECT_EQ(most, 2);
    EXPECT_EQ(running, 0);
}

// The helpers are started and their answers taken while nobody asks for them yet: one
// whose answer is larger than a pipe holds still gets it all out and ends.
TEST(ImportHelpers, ReadOnBeforeAnyOutcomeIsTaken)
{
    const ScratchFolder folder;
    const fs::path done = folder.path() / "done";
    const std::string helper
        = folder.write("helper", "#!/bin/sh\nprintf S\nhead -c 1048576 /dev/zero\ntouch " + done.string() + "\n", true);
    ImportHelpers helpers({"model.obj"}, {}, helper);

    for (int waited = 0; !fs::exists(done) && waited < 1000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(fs::exists(done)) << "the helper is still writing its answer";
    const ImportOutcome outcome = helpers.take(0);
    EXPECT_EQ(outcome.kind, ImportOutcome::Kind::Scene);
    EXPECT_EQ(outcome.body.size(), 1048576u);
}

// Helpers still at work when their object goes are ended, without waiting for them.
TEST(ImportHelpers, GoingAwayEndsTheHelpersAtWork)
{
    const ScratchFolder folder;
    const std::string pidFile = (folder.path() / "pids").string();
    const std::string helper = folder.write("helper", "#!/bin/sh\necho $$ >> " + pidFile + "\nexec sleep 30\n", true);
    const auto started = [&] {
        std::vector<pid_t> pids;
        std::ifstream lines(pidFile);
        for (pid_t pid = 0; lines >> pid;) {
            pids.push_back(pid);
        }
        return pids;
    };
    {
        const ImportHelpers helpers({"a.obj", "b.obj"}, {}, helper);
        for (int waited = 0; started().size() < 2 && waited < 1000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_EQ(started().size(), 2u);
    for (const pid_t pid : started()) {
        EXPECT_NE(::kill(pid, 0), 0) << "helper " << pid << " still runs";
    }
}

// A caller that stops wanting the files while one is still read gets nothing back at once,
// whether the answer would come late or never; files already read are still handed out.
TEST(ImportHelpers, TakingGivesUpOnceTheCallerNoLongerWantsTheFiles)
{
    const ScratchFolder folder;
    const std::string helper
        = folder.write("helper", "#!/bin/sh\ncase $1 in quick) printf Nquick ;; *) exec sleep 30 ;; esac\n", true);
    ImportHelpers helpers({"quick", "slow"}, {}, helper);
    int asked = 0;
    const auto wantedThreeTimes = [&] { return ++asked <= 3; };
    const std::optional<ImportOutcome> quick = helpers.take(0, [] { return true; });
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->body, "quick");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(helpers.take(1, wantedThreeTimes));
    EXPECT_EQ(asked, 4);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

TEST(ReadInHelpers, HelperIsLookedForBesideTheRunningProgram)
{
    EXPECT_EQ(fs::path(importHelperPath()), fs::read_symlink("/proc/self/exe").parent_path() / "quillmoor-import");
    EXPECT_TRUE(fs::exists(importHelperPath())) << "the test programs' build copies the helper beside them";
}

// The real helper on the files that crashed assimp inside the program, and on one that
// never ends (a named pipe nobody writes to). Built with AddressSanitizer, the helper
// reports the crash itself and exits with code 1 instead of dying by the signal.
TEST(ReadInHelpers, RealHelperOnFilesThatCrashOrHangTheImporter)
{
    const std::string crashed = "the importer (crashed \\(signal [0-9]+\\)|ended with exit code 1)";
    const ScratchFolder folder;
    const std::string pipe = (folder.path() / "Stalled.obj").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string chain = folder.write("Chain.gltf", nodeChain(20000));
    // Room for a crash to be reported under AddressSanitizer on a busy machine, where the
    // symbolised report alone can take seconds.
    ImportLimits limits;
    limits.timeLimit = std::chrono::milliseconds(10000);

    const std::vector<ImportOutcome> outcomes
        = readInHelpers({importData + "crash/FirstLine.obj", chain, pipe, importData + "scan/Bush.obj"}, limits);
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].kind, ImportOutcome::Kind::Failed);
    EXPECT_THAT(outcomes[0].body, ::testing::MatchesRegex(crashed));
    EXPECT_EQ(outcomes[1].kind, ImportOutcome::Kind::Failed);
    EXPECT_THAT(outcomes[1].body, ::testing::MatchesRegex(crashed));
    EXPECT_EQ(outcomes[2].kind, ImportOutcome::Kind::Failed);
    EXPECT_EQ(outcomes[2].body, "the importer took longer than 10 s");
    EXPECT_EQ(outcomes[3].kind, ImportOutcome::Kind::Scene);
}

} // namespace
