/*
 * Checks how the words of a command line become one CommandLine value. A single call to
 * parseCommandLine picks the mode and fills the settings that belong to it, or yields
 * Mode::Invalid with a reason in error. The accepted forms come first, one test per mode or option
 * group, and they stress that options may come in different orders. The refused forms follow as a
 * table of arguments, each paired with a piece of the message it must produce. No window, file or
 * encoder is needed, because only the parsed values are looked at.
 */
#include "app/commandline.h"

#include <gmock/gmock.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// An empty list is valid input and selects playback instead of an error or the help text.
TEST(CommandLine, NoArgumentsPlaysTheShow)
{
    EXPECT_EQ(parseCommandLine({}).mode, CommandLine::Mode::Play);
}

// --fps stands before --capture and --from after --to, so an option cannot be refused just because
// the one it depends on has not been read yet. Checks between options have to wait until the whole
// list is known.
TEST(CommandLine, CaptureTakesItsOptionsInAnyOrder)
{
    const CommandLine line = parseCommandLine(
        {"--fps", "24", "--capture", "out.mp4", "--size", "640x360", "--to", "12.5", "--from", "2", "--overlay"});
    // ASSERT stops here when parsing failed, since the fields below would then say nothing useful;
    // the parser's own reason is printed with the failure.
    ASSERT_EQ(line.mode, CommandLine::Mode::Capture) << line.error;
    EXPECT_EQ(line.capture.file, "out.mp4");
    EXPECT_EQ(line.capture.fps, 24);
    EXPECT_EQ(line.capture.width, 640);
    EXPECT_EQ(line.capture.height, 360);
    EXPECT_EQ(line.capture.from, 2.0);
    EXPECT_EQ(line.capture.to, 12.5);
    EXPECT_TRUE(line.capture.overlay);
}

// --video-only and --sound-only each switch off the other half and leave their own half on. Using
// both would leave nothing to capture, which the table of refused options covers.
TEST(CommandLine, APartOfASharedCaptureTakesPicturesOrSoundAloneAndAProgressPace)
{
    const CommandLine pictures
        = parseCommandLine({"--capture", "part.mkv", "--video-only", "--progress-every", "0.5", "--from", "3"});
    ASSERT_EQ(pictures.mode, CommandLine::Mode::Capture) << pictures.error;
    EXPECT_TRUE(pictures.capture.pictures);
    EXPECT_FALSE(pictures.capture.sound);
    EXPECT_EQ(pictures.capture.progressEvery, 0.5);
    const CommandLine sound = parseCommandLine({"--sound-only", "--capture", "sound.mka"});
    ASSERT_EQ(sound.mode, CommandLine::Mode::Capture) << sound.error;
    EXPECT_FALSE(sound.capture.pictures);
    EXPECT_TRUE(sound.capture.sound);
    // Neither progress setting was given, so both must test false: a caller can tell "not asked
    // for" from a value such as 0.5 or a file name.
    EXPECT_FALSE(sound.capture.progressEvery);
    EXPECT_FALSE(sound.capture.progressFile);
    // A lone dash is taken as the value of --progress, although other words that start with a dash
    // are read as options. It is handed on unchanged as the file name.
    const CommandLine reported = parseCommandLine({"--capture", "part.mkv", "--progress", "-"});
    ASSERT_EQ(reported.mode, CommandLine::Mode::Capture) << reported.error;
    EXPECT_EQ(reported.capture.progressFile, "-");
}

// Only the frame rate gets a number from the parser, 30. Size, start and end stay unset, so that
// whoever runs the capture can fill them in from the show. Pictures and sound are both on unless
// an option removes one.
TEST(CommandLine, CaptureDefaultsAreLeftToTheShow)
{
    const CommandLine line = parseCommandLine({"--capture", "show.mp4"});
    ASSERT_EQ(line.mode, CommandLine::Mode::Capture);
    EXPECT_EQ(line.capture.fps, 30);
    EXPECT_FALSE(line.capture.width);
    EXPECT_FALSE(line.capture.from);
    EXPECT_FALSE(line.capture.to);
    EXPECT_TRUE(line.capture.pictures);
    EXPECT_TRUE(line.capture.sound);
}

// The largest sizes the encoder takes, and odd sides, which the capture rounds down.
TEST(CommandLine, SizesUpToTheEncodersLimitsAreTaken)
{
    // Two limits meet here, side length and area. 16384 x 15625 and 16000 x 16000 both come to
    // exactly 256000000 pixels, so the area limit is inclusive; 2x2 is the smallest size accepted.
    // The odd 481x271 must come through unchanged, because the parser itself does no rounding.
    for (const auto& [text, width, height] :
         {std::tuple{"16384x15625", 16384, 15625}, std::tuple{"2x2", 2, 2}, std::tuple{"481x271", 481, 271},
          std::tuple{"16000x16000", 16000, 16000}}) {
        const CommandLine line = parseCommandLine({"--capture", "a.mp4", "--size", text});
        // The size text is part of the message because the loop runs several sizes through the
        // same line. A failure here also ends the loop, leaving the later sizes untested.
        ASSERT_EQ(line.mode, CommandLine::Mode::Capture) << text << ": " << line.error;
        EXPECT_EQ(line.capture.width, width);
        EXPECT_EQ(line.capture.height, height);
    }
}

// Help is not a rescue from an earlier mistake: --fps 0 is refused before --help is reached, so
// the result is Invalid. The help text itself must at least mention the capture option.
TEST(CommandLine, HelpWinsOverEverythingElse)
{
    EXPECT_EQ(parseCommandLine({"--help"}).mode, CommandLine::Mode::Help);
    EXPECT_EQ(parseCommandLine({"--capture", "a.mp4", "--fps", "0", "--help"}).mode, CommandLine::Mode::Invalid)
        << "options are read in order: the bad one comes first";
    EXPECT_THAT(helpText(), ::testing::HasSubstr("--capture FILE"));
}

// --every and --size are shared out by mode only after the whole list is read, which is why
// --every may stand before --storyboard. The size lands in the storyboard settings, and the
// capture settings must stay untouched.
TEST(CommandLine, StoryboardTakesItsStepAndPictureSize)
{
    const CommandLine line = parseCommandLine({"--every", "2.5", "--storyboard", "board.png", "--size", "64x36"});
    ASSERT_EQ(line.mode, CommandLine::Mode::Storyboard) << line.error;
    EXPECT_EQ(line.storyboard.file, "board.png");
    EXPECT_EQ(line.storyboard.every, 2.5);
    EXPECT_EQ(line.storyboard.width, 64);
    EXPECT_EQ(line.storyboard.height, 36);
    EXPECT_FALSE(line.capture.width) << "the size is the storyboard's";
    // The upper-case ending shows that the .png check ignores case. With nothing else given, the
    // step is 5 seconds, while size, start and end stay unset.
    const CommandLine defaults = parseCommandLine({"--storyboard", "Board.PNG"});
    ASSERT_EQ(defaults.mode, CommandLine::Mode::Storyboard) << defaults.error;
    EXPECT_EQ(defaults.storyboard.every, 5.0);
    EXPECT_FALSE(defaults.storyboard.width);
    EXPECT_FALSE(defaults.storyboard.from);
    EXPECT_FALSE(defaults.storyboard.to);
    EXPECT_THAT(helpText(), ::testing::HasSubstr("--storyboard FILE.png"));
    EXPECT_THAT(usageLine(), ::testing::HasSubstr("--every SECONDS"));
}

// --from is read here before the mode is known, yet it must end up with the storyboard. A parser
// that stored it in the capture settings straight away would fail the last check.
TEST(CommandLine, StoryboardTakesThePartOfTheShowLikeACapture)
{
    const CommandLine line = parseCommandLine({"--from", "10", "--storyboard", "board.png", "--to", "40.5"});
    ASSERT_EQ(line.mode, CommandLine::Mode::Storyboard) << line.error;
    EXPECT_EQ(line.storyboard.from, 10.0);
    EXPECT_EQ(line.storyboard.to, 40.5);
    EXPECT_FALSE(line.capture.from) << "the part is the storyboard's";
}

TEST(CommandLine, TheShowFolderGoesAnywhereAmongTheOptionsOfEveryMode)
{
    for (const Arguments& arguments :
         {Arguments{"myshow"}, Arguments{"myshow", "--capture", "a.mkv", "--to", "1"},
          Arguments{"--capture", "a.mkv", "myshow"}, Arguments{"--storyboard", "b.png", "myshow", "--every", "2"}}) {
        const CommandLine line = parseCommandLine(arguments);
        ASSERT_NE(line.mode, CommandLine::Mode::Invalid) << line.error;
        EXPECT_EQ(line.show, "myshow");
    }
    // The capture file must not be mistaken for a show folder when no folder is named.
    EXPECT_FALSE(parseCommandLine({"--capture", "a.mkv"}).show);
    EXPECT_THAT(usageLine(), ::testing::StartsWith("Usage: quillmoor [SHOW]"));
}

// --music may stand before --new, and the files keep the order in which they were given. No music
// at all is valid and gives an empty list; a third file is refused in the table below.
TEST(CommandLine, NewTakesAFolderAndUpToTwoMusicFiles)
{
    const CommandLine silent = parseCommandLine({"--new", "short"});
    ASSERT_EQ(silent.mode, CommandLine::Mode::NewShow) << silent.error;
    EXPECT_EQ(silent.newShow, "short");
    EXPECT_TRUE(silent.music.empty());
    const CommandLine two = parseCommandLine({"--music", "a.mp3", "--new", "short", "--music", "b.wav"});
    ASSERT_EQ(two.mode, CommandLine::Mode::NewShow) << two.error;
    EXPECT_THAT(two.music, ::testing::ElementsAre("a.mp3", "b.wav"));
    EXPECT_THAT(usageLine(), ::testing::HasSubstr("--new DIR [--music FILE]"));
}

// The scale is kept as the text that was typed, "0.01", rather than as a number, and is an empty
// string when --scale is left out. Unlike --new, this mode accepts a show folder beside its own
// options.
TEST(CommandLine, AddModelTakesAFileAScaleAndTheShow)
{
    const CommandLine plain = parseCommandLine({"--add-model", "Fox.glb"});
    ASSERT_EQ(plain.mode, CommandLine::Mode::AddModel) << plain.error;
    EXPECT_EQ(plain.addModel, "Fox.glb");
    EXPECT_EQ(plain.modelScale, "");
    EXPECT_FALSE(plain.show);
    const CommandLine scaled = parseCommandLine({"--scale", "0.01", "myshow", "--add-model", "Fox.glb"});
    ASSERT_EQ(scaled.mode, CommandLine::Mode::AddModel) << scaled.error;
    EXPECT_EQ(scaled.modelScale, "0.01");
    EXPECT_EQ(scaled.show, "myshow");
}

// One refused command line. The text in says need only appear somewhere in the error, so a message
// can be reworded around it without breaking the case.
struct BadCase {
    Arguments arguments;
    const char* says;
};

// Adds no state of its own; it exists so that one test body can run over both tables below. Each
// table needs its own prefix, Table and ShowAndPart, because gtest does not accept the same prefix
// twice for one suite.
class BadOptions : public ::testing::TestWithParam<BadCase> {};

// Both halves matter: the mode tells the caller not to go on, and the message must name the option
// or rule at fault, so that a case cannot pass by being refused for some other reason.
TEST_P(BadOptions, AreRefusedWithAReason)
{
    const CommandLine line = parseCommandLine(GetParam().arguments);
    EXPECT_EQ(line.mode, CommandLine::Mode::Invalid);
    EXPECT_THAT(line.error, ::testing::HasSubstr(GetParam().says));
}

// Many cases sit just past a limit. 16000x16001 is 256016000 pixels, 16000 too many, while both
// sides are allowed; 16385 is one past the longest side. 4294967297 is 2^32 + 1, which would wrap
// to 1 if cut to 32 bits and look like a valid side. Equal --from and --to are refused because the
// part would be empty. Storyboard sides may go down to 1, capture sides only to 2. Options without
// their mode, and modes that exclude each other, are tried in more than one order.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    ::testing::Values(
        BadCase{{"--fps", "0", "--capture", "a.mp4"}, "--fps"},
        BadCase{{"--capture", "a.mp4", "--fps", "241"}, "--fps"},
        BadCase{{"--capture", "a.mp4", "--fps", "2.5"}, "--fps"},
        BadCase{{"--capture", "a.mp4", "--size", "10x"}, "--size"},
        BadCase{{"--capture", "a.mp4", "--size", "x10"}, "--size"},
        BadCase{{"--capture", "a.mp4", "--size", "0x10"}, "--size"},
        BadCase{{"--capture", "a.mp4", "--size", "-4x10"}, "--size"},
        BadCase{{"--capture", "a.mp4", "--size", "16385x10"}, "--size"},
        BadCase{{"--capture", "a.mp4", "--size", "4294967297x10"}, "--size"},
        // What the video encoder cannot take, with its limits.
        BadCase{{"--capture", "a.mp4", "--size", "1x1"}, "sides from 2 to 16384"},
        BadCase{{"--capture", "a.mp4", "--size", "16384x1"}, "sides from 2 to 16384"},
        BadCase{{"--size", "16384x16384", "--capture", "a.mp4"}, "at most 256000000 pixels in all"},
        BadCase{{"--capture", "a.mp4", "--size", "16000x16001"}, "at most 256000000 pixels in all"},
        BadCase{{"--capture", "a.mp4", "--from", "5", "--to", "5"}, "--from must come before --to"},
        BadCase{{"--capture", "a.mp4", "--from", "9", "--to", "3"}, "--from must come before --to"},
        BadCase{{"--capture", "a.mp4", "--from", "-1"}, "--from must not be negative, not -1"},
        BadCase{{"--capture", "a.mp4", "--to", "-0.5"}, "--to must not be negative, not -0.5"},
        BadCase{{"--capture", "a.mp4", "--to", "nan"}, "--to"}, BadCase{{"--capture", "a.mp4", "--to", "inf"}, "--to"},
        BadCase{{"--capture", "a.mp4", "--from", "1s"}, "--from"}, BadCase{{"--capture"}, "needs a value"},
        BadCase{{"--capture", ""}, "file name"}, BadCase{{"--fps", "30"}, "go with --capture"},
        BadCase{{"--overlay"}, "go with --capture"}, BadCase{{"--speed", "2"}, "unknown option --speed"},
        BadCase{{"--video-only"}, "go with --capture"},
        BadCase{{"--capture", "a.mkv", "--video-only", "--sound-only"}, "leave nothing"},
        BadCase{{"--capture", "a.mkv", "--progress-every", "soon"}, "--progress-every"},
        BadCase{{"--capture", "a.mkv", "--progress", ""}, "--progress needs a file name"},
        BadCase{{"--capture", "a.mkv", "--progress"}, "needs a value"},
        BadCase{{"--progress", "-"}, "go with --capture"},
        BadCase{{"--storyboard", "b.png", "--progress", "-"}, "not --storyboard"},
        BadCase{{"-show.mp4"}, "unknown option -show.mp4"}, BadCase{{"--storyboard", "board.jpg"}, "must end in .png"},
        BadCase{{"--storyboard", "png"}, "must end in .png"}, BadCase{{"--storyboard", ""}, "file name"},
        BadCase{{"--new"}, "--new needs a folder"}, BadCase{{"--new", ""}, "--new needs a folder"},
        BadCase{{"--music", "a.mp3"}, "--music goes with --new"}, BadCase{{"--new", "a", "--music"}, "needs a file"},
        BadCase{{"--new", "a", "--new", "b"}, "one show at a time"},
        BadCase{{"--new", "a", "--capture", "a.mp4"}, "--new takes only --music"},
        BadCase{{"--new", "a", "--fps", "30"}, "--new takes only --music"},
        BadCase{{"--new", "a", "myshow"}, "--new takes only --music"},
        BadCase{{"--new", "a", "--music", "1", "--music", "2", "--music", "3"}, "at most twice"},
        BadCase{{"--add-model"}, "--add-model needs a file"},
        BadCase{{"--scale", "2"}, "--scale goes with --add-model"},
        BadCase{{"--add-model", "a.glb", "--scale"}, "--scale needs a number"},
        BadCase{{"--add-model", "a.glb", "--add-model", "b.glb"}, "--add-model goes once"},
        BadCase{{"--add-model", "a.glb", "--capture", "a.mp4"}, "--add-model takes only --scale"},
        BadCase{{"--add-model", "a.glb", "--new", "b"}, "--add-model takes only --scale"},
        BadCase{{"--storyboard", "b.png", "--every", "0"}, "--every"},
        BadCase{{"--storyboard", "b.png", "--every", "0.05"}, "--every"},
        BadCase{{"--storyboard", "b.png", "--every", "soon"}, "--every"},
        BadCase{{"--every", "5"}, "--every goes with --storyboard"},
        BadCase{{"--capture", "a.mp4", "--every", "5"}, "--every goes with --storyboard"},
        BadCase{{"--storyboard", "b.png", "--fps", "3"}, "not --storyboard"},
        BadCase{{"--storyboard", "b.png", "--overlay"}, "not --storyboard"},
        BadCase{{"--storyboard", "b.png", "--capture", "a.mp4"}, "cannot go together"},
        BadCase{{"--capture", "a.mp4", "--storyboard", "b.png"}, "cannot go together"},
        BadCase{{"--size", "64x36"}, "go with --capture"},
        BadCase{{"--storyboard", "b.png", "--size", "0x3"}, "--size"},
        BadCase{{"--storyboard", "b.png", "--size", "16385x3"}, "sides from 1 to 16384"}));

// A show folder is the one word that is not an option; the storyboard takes its part of the
// show as a capture does.
INSTANTIATE_TEST_SUITE_P(
    ShowAndPart, BadOptions,
    ::testing::Values(BadCase{{"myshow", "show.mp4"}, "one show folder at a time: myshow and show.mp4"},
                      BadCase{{"--storyboard", "b.png", "--from", "8", "--to", "2"}, "--from must come before --to"},
                      BadCase{{"--storyboard", "b.png", "--to", "-1"}, "--to must not be negative"},
                      BadCase{{"--from", "2"}, "go with --capture"}));

} // namespace
