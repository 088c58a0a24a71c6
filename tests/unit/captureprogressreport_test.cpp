/*
 * Checks the key=value progress that a capture reports to a file or to standard output. A report
 * is opened, told of the start, each finished frame and the exit code, and writes a block for each
 * call. While open it also listens to the program's log, which is how it learns the reason for a
 * failure without being handed one. The tests put a LogCapture in place first, to see that log
 * lines still pass through and that the earlier sink returns afterwards.
 */
#include "capture/captureprogressreport.h"

#include "log/log.h"
#include "support/logcapture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;

// A file that cannot be opened reads as an empty string, so the comparison fails and shows what
// was expected.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class CaptureProgressReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests of this fixture do not share a folder.
        _folder = std::filesystem::temp_directory_path()
                  / ("quillmoor-report-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "-"
                     + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_folder);
    }
    void TearDown() override { std::filesystem::remove_all(_folder); }

    std::filesystem::path _folder;
};

TEST_F(CaptureProgressReportTest, AFileHoldsTheBlocksOfEachFrameAndTheOutcome)
{
    const auto path = _folder / "progress.txt";
    // Declared outside the inner scope so that it is the sink in place when the report opens, and
    // still there once the report is gone.
    LogCapture log;
    {
        CaptureProgressReport report(path.string());
        ASSERT_TRUE(report.open());
        report.started(2, 30, 12.0, 12.0 + 2.0 / 30.0);
        report.frameDone(1, 30, 12.0);
        // out_time is the frame number divided by the rate, so it marks the end of the frame: 2 /
        // 30 = 0.0667. show_time is the moment pictured and is passed in, one frame behind.
        report.frameDone(2, 30, 12.0 + 1.0 / 30.0);
        report.finished(0);
    }
    EXPECT_EQ(readFile(path), "frames=2\nfps=30\nfrom=12\nto=12.066666666666666\n"
                              "frame=1\nout_time=0.03333333333333333\nshow_time=12\nprogress=continue\n"
                              "frame=2\nout_time=0.06666666666666667\nshow_time=12.033333333333333\nprogress=continue\n"
                              "progress=end\nresult=ok\n");
    // The human lines are the program's business: the report adds none.
    EXPECT_TRUE(log.messages().empty());
}

// Whatever fails, wherever its line comes from, the outcome names the first reason; a stop
// by a signal is not a failure.
TEST_F(CaptureProgressReportTest, TheOutcomeNamesTheFirstErrorOnItsOwnLine)
{
    struct Case {
        // 130 and 143 follow the shell's convention of 128 plus the signal number, for SIGINT (2)
        // and SIGTERM (15).
        int exitCode;
        std::vector<std::string> errors;
        std::string outcome;
    };
    // A line break inside a message becomes a space, because the reader expects one key=value pair
    // on each line. A failure with nothing logged gets a general reason.
    const std::vector<Case> cases = {
        {0, {}, "progress=end\nresult=ok\n"},
        {130, {}, "progress=end\nresult=stopped\n"},
        {143, {}, "progress=end\nresult=stopped\n"},
        {1,
         {"Cannot capture to a.mp4: No space left on device.", "Later."},
         "progress=end\nresult=error\nerror=Cannot capture to a.mp4: No space left on device.\n"},
        {1, {"Two\nlines."}, "progress=end\nresult=error\nerror=Two lines.\n"},
        {1, {}, "progress=end\nresult=error\nerror=the capture failed\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto path = _folder / ("outcome-" + std::to_string(i));
        LogCapture log;
        {
            CaptureProgressReport report(path.string());
            ASSERT_TRUE(report.open());
            for (const std::string& error : cases[i].errors) {
                Log::error() << error;
            }
            // In the last case this is the only line logged, and it must not become the reason. It
            // is also the one extra message counted below.
            Log::warning() << "A warning is no reason.";
            report.finished(cases[i].exitCode);
        }
        EXPECT_EQ(readFile(path), cases[i].outcome) << "case " << i;
        // Every line still reaches the sink that was there, and it is put back afterwards.
        EXPECT_EQ(log.messages().size(), cases[i].errors.size() + 1) << "case " << i;
        Log::info() << "after";
        EXPECT_EQ(log.messages().back().text, "after");
    }
}

TEST_F(CaptureProgressReportTest, StandardOutputGetsTheBlocksAsLogLinesOfTheirOwn)
{
    LogCapture log;
    {
        // A path of "-" stands for standard output. Each block then goes through the log as a
        // single message, so it keeps its place among the other lines and is not broken up by
        // them.
        CaptureProgressReport report("-");
        ASSERT_TRUE(report.open());
        report.frameDone(3, 10, 1.5);
        Log::error() << "Broken.";
        report.finished(1);
    }
    std::vector<std::string> texts;
    for (const auto& message : log.messages()) {
        texts.push_back(message.text);
    }
    // The sink sees the error with its "Error: " prefix, while the value after error= is the bare
    // text.
    EXPECT_THAT(texts, ElementsAre("frame=3\nout_time=0.3\nshow_time=1.5\nprogress=continue", "Error: Broken.",
                                   "progress=end\nresult=error\nerror=Broken."));
}

TEST_F(CaptureProgressReportTest, AFileThatCannotBeWrittenIsOneLineWithTheSystemsReason)
{
    LogCapture log;
    // The folder "missing" is never created, so opening the file fails. open logs the reason
    // itself as well as returning false.
    const auto path = _folder / "missing" / "progress.txt";
    CaptureProgressReport report(path.string());
    EXPECT_FALSE(report.open());
    EXPECT_EQ(log.text(),
              "Error: Cannot write the capture's progress to " + path.string() + ": No such file or directory.\n");
}

TEST(CaptureProgressReportNumber, EveryNumberReadsBackTheSame)
{
    // The values include a subnormal, the largest double and the next double after 1, which takes
    // 17 significant digits: the six that streams print by default would turn it into 1.
    for (const double value : {0.0, 0.1, 1.0 / 3.0, 229.5, 1e-320, 123456789.123456789,
                               std::numeric_limits<double>::max(), std::nextafter(1.0, 2.0)}) {
        EXPECT_EQ(std::strtod(CaptureProgressReport::number(value).c_str(), nullptr), value)
            << CaptureProgressReport::number(value);
    }
}

} // namespace
