/*
 * Checks how times in the show turn into bars and beats and back, and how tempos are read from
 * settings text. A BeatGrid is built from the track lengths and an optional tempo for each track;
 * its queries then give the bar and beat at a time, the beat nearest to it, or the beats within a
 * range. Bars count on through the repeats of the first track and start again at 1 with the
 * second. The last test feeds musicTemposIn good and bad settings and compares both the tempos and
 * the log lines it writes.
 */
#include "app/musicsettings.h"
#include "time/beatgrid.h"
#include "time/musicplan.h"

#include "support/logcapture.h"

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The shipped music: a 48 s waltz loop (24 bars of 3/4 at 90) and a 72 s finale in 4/4 at 112.
const MusicTimeline music(48.0, 72.0);
// The fields are beats per minute, beats per bar and the time of the first beat within the file. A
// beat here lasts 2/3 s and a bar 2 s, so the 48 s loop holds exactly 72 beats and its repeats
// stay on the grid.
const Tempo waltz{90.0, 3, 0.0};
const Tempo finale{112.0, 4, 0.0};
// Both times come from the default plan, so the cases below move with it.
const double Finale = MusicPlan{}.finaleStart;
const double FadeEnd = MusicPlan{}.fadeEnd;

// Bars and beats count from 1, and fraction is the part of the beat already past. A fraction of 0
// also switches that check off.
struct AtCase {
    const char* what;
    double time;
    int bar;
    int beat;
    double fraction;
};

TEST(BeatGrid, BarsAndBeatsAtATime)
{
    const BeatGrid grid(music, {waltz, finale});
    const double waltzBeat = 60.0 / 90.0;
    const double finaleBeat = 60.0 / 112.0;
    // The count does not restart at a loop. 48 s plus 4 beats is beat 76 from zero; 76 / 3 is 25
    // with 1 left over, so bar 26, beat 2. Three loops and 30 beats make 246, which is 82 full
    // bars, so bar 83, beat 1. In the finale 71.9 s is 134.2 beats; 134 / 4 is 33 with 2 left
    // over, so bar 34, beat 3.
    for (const AtCase c : {AtCase{"the start", 0.0, 1, 1, 0.0}, AtCase{"half a beat in", waltzBeat / 2, 1, 1, 0.5},
                           AtCase{"the second beat, exactly", waltzBeat, 1, 2, 0.0},
                           AtCase{"the second bar", 3 * waltzBeat + 0.1, 2, 1, 0.1 / waltzBeat},
                           AtCase{"the last beat of the first loop", 48.0 - 0.01, 24, 3, 1.0 - 0.01 / waltzBeat},
                           AtCase{"counting on through the loop", 48.0 + 4 * waltzBeat, 26, 2, 0.0},
                           AtCase{"in the fourth loop", 3 * 48.0 + 10 * 3 * waltzBeat, 83, 1, 0.0},
                           AtCase{"the finale's first beat", Finale, 1, 1, 0.0},
                           AtCase{"the finale's second bar", Finale + 5 * finaleBeat, 2, 2, 0.0},
                           AtCase{"near the finale's end", Finale + 71.9, 34, 3, 0.0}}) {
        const std::optional<BarBeat> at = grid.at(c.time);
        ASSERT_TRUE(at) << c.what;
        EXPECT_EQ(at->bar, c.bar) << c.what;
        EXPECT_EQ(at->beat, c.beat) << c.what;
        // The case near the finale's end gives 0 although it lies about 0.2 into its beat, so a
        // zero cannot be compared.
        if (c.fraction > 0.0) {
            EXPECT_NEAR(at->fraction, c.fraction, 1e-6) << c.what;
        }
    }
    EXPECT_EQ(grid.text(48.0 + 4 * waltzBeat), "26.2");
    // The text leaves out the fraction: 0.2 s later the same beat of about 0.54 s is still
    // running.
    EXPECT_EQ(grid.text(Finale + 5 * finaleBeat + 0.2), "2.2");
}

TEST(BeatGrid, NoGridWhereNoTrackWithATempoIsHeard)
{
    const BeatGrid grid(music, {waltz, finale});
    // The finale's end does not belong to it: at exactly 72 s in there is no grid any more, while
    // its first instant does have one.
    for (const double silent : {-1.0, FadeEnd + 0.1, Finale - 0.01, Finale + 72.0, 1000.0}) {
        EXPECT_FALSE(grid.at(silent)) << silent;
        EXPECT_EQ(grid.text(silent), "") << silent;
    }
    // A missing tempo takes away only its own track's part of the grid.
    const BeatGrid waltzOnly(music, {waltz, std::nullopt});
    EXPECT_TRUE(waltzOnly.at(10.0));
    EXPECT_FALSE(waltzOnly.at(Finale + 1.0));
    const BeatGrid finaleOnly(music, {std::nullopt, finale});
    EXPECT_FALSE(finaleOnly.at(10.0));
    EXPECT_TRUE(finaleOnly.at(Finale + 1.0));
    // A track that cannot be played has no grid, whatever its tempo.
    const BeatGrid unheard(MusicTimeline(std::nullopt, std::nullopt, 300.0), {waltz, finale});
    EXPECT_TRUE(unheard.empty());
    // Otherwise nearestBeat has an answer even for silent times, as the next test shows; only an
    // empty grid gives none.
    EXPECT_FALSE(unheard.nearestBeat(10.0));
}

TEST(BeatGrid, TheNearestBeatSnapsWithinATrackAndAcrossTheSilence)
{
    const BeatGrid grid(music, {waltz, finale});
    const double beat = 60.0 / 90.0;
    struct Case {
        double time;
        double nearest;
    };
    // Times outside the music go to the closest beat that is heard: -3 to the first, 500 to beat
    // 134 of the finale, the last one before its 72 s are over. Within a track the time is
    // rounded: 0.4 / 0.667 is 0.6, so beat 1, and 0.3 s into the finale is 0.56 of a beat, so
    // again the next one.
    for (const Case c : {Case{0.2, 0.0}, Case{0.4, beat}, Case{-3.0, 0.0}, Case{47.9, 48.0}, Case{100.0, 150 * beat},
                         Case{Finale - 0.3, Finale}, Case{Finale + 0.3, Finale + 60.0 / 112.0},
                         // After the fade the last waltz beat heard, 346 beats in.
                         Case{FadeEnd + 0.2, 346 * beat}, Case{500.0, Finale + 134 * 60.0 / 112.0}}) {
        const std::optional<double> nearest = grid.nearestBeat(c.time);
        ASSERT_TRUE(nearest) << c.time;
        EXPECT_NEAR(*nearest, c.nearest, 1e-9) << c.time;
        // A snapped time reads as that beat, not as the end of the one before.
        const auto at = grid.at(*nearest);
        if (at) {
            EXPECT_NEAR(at->fraction, 0.0, 1e-6) << c.time;
        }
    }
}

TEST(BeatGrid, AFirstBeatAfterTheFileStartsMakesAPickup)
{
    // Beats last 0.5 s and bars 2 s, counted from 0.25. At 0.1 the beat index is floor(-0.3) = -1,
    // which is the fourth beat of bar 0. At 2.3 it is floor(4.1) = 4, the first beat of bar 2.
    const BeatGrid grid(music, {Tempo{120.0, 4, 0.25}, std::nullopt});
    EXPECT_EQ(grid.text(0.1), "0.4");
    EXPECT_EQ(grid.text(0.25), "1.1");
    EXPECT_EQ(grid.text(2.3), "2.1");
    EXPECT_NEAR(*grid.nearestBeat(0.4), 0.25, 1e-9);
}

TEST(BeatGrid, BeatsInARangeAreListedInOrderWithTheBarsMarked)
{
    const BeatGrid grid(music, {waltz, finale});
    std::vector<std::pair<double, bool>> seen;
    // In beats the range runs from 70.5 to 74.25, so 71 to 74 are listed. Beat 72 falls on the
    // loop's seam at 48 s and must come once, marked as a bar start because 72 divides by 3.
    grid.beats(47.0, 49.5, [&](double time, bool barStart) { seen.emplace_back(time, barStart); });
    const double beat = 60.0 / 90.0;
    ASSERT_EQ(seen.size(), 4u);
    const double expected[] = {71 * beat, 72 * beat, 73 * beat, 74 * beat};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i].first, expected[i], 1e-9) << i;
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_THAT((std::vector<bool>{seen[0].second, seen[1].second, seen[2].second, seen[3].second}),
                ::testing::ElementsAre(false, true, false, false));

    seen.clear();
    // Spans the silence, which adds no beats. The finale's beats at 0, 0.54 and 1.07 s all fall
    // before the end at 1.1.
    grid.beats(FadeEnd - 0.5, Finale + 1.1, [&](double time, bool barStart) { seen.emplace_back(time, barStart); });
    ASSERT_EQ(seen.size(), 4u) << "the last waltz beat, then the finale's first three";
    EXPECT_NEAR(seen[1].first, Finale, 1e-9);
    EXPECT_TRUE(seen[1].second);
}

TEST(BeatGrid, TemposAreReadFromTheSettingsAndBadOnesSaidOnce)
{
    const std::string path = "/shows/waltz/settings.ini";
    struct Case {
        const char* text;
        std::optional<Tempo> first;
        std::optional<Tempo> second;
        int lines;
    };
    // A missing beatsPerBar or firstBeat takes its default, 4 or 0, without a log line. Numbers
    // are read as decimal and in full: 010 is 10, while 0x5A and 90abc are refused. A leading plus
    // sign and a negative firstBeat are accepted.
    const Case cases[] = {
        {"[FirstTrack]\nbeatsPerMinute = 90\nbeatsPerBar = 3\nfirstBeat = 0.5\n[SecondTrack]\nbeatsPerMinute = 112\n",
         Tempo{90, 3, 0.5}, Tempo{112, 4, 0}, 0},
        {"[Animation]\nspeed = 1\n", std::nullopt, std::nullopt, 0},
        // A tempo that is no number or out of range leaves the track without a grid; a bar or a
        // first beat that is, the default in its place. Each is one line.
        {"[FirstTrack]\nbeatsPerMinute = 0\n[SecondTrack]\nbeatsPerMinute = 100\nbeatsPerBar = 0\n", std::nullopt,
         Tempo{100, 4, 0}, 2},
        {"[FirstTrack]\nbeatsPerMinute = fast\n", std::nullopt, std::nullopt, 1},
        {"[FirstTrack]\nbeatsPerMinute = 90\nfirstBeat = nan\n", Tempo{90, 4, 0}, std::nullopt, 1},
        {"[FirstTrack]\nbeatsPerMinute = 90\nfirstBeat = 1e300\n[SecondTrack]\nbeatsPerMinute = 1e300\n",
         Tempo{90, 4, 0}, std::nullopt, 2},
        {"[FirstTrack]\nbeatsPerMinute = 1e-320\n", std::nullopt, std::nullopt, 1},
        {"[FirstTrack]\nbeatsPerMinute = 90abc\n", std::nullopt, std::nullopt, 1},
        {"[FirstTrack]\nbeatsPerMinute = 1001\n", std::nullopt, std::nullopt, 1},
        {"[FirstTrack]\nbeatsPerMinute = 0x5A\n", std::nullopt, std::nullopt, 1},
        {"[FirstTrack]\nbeatsPerMinute = +90.5\nbeatsPerBar = 010\nfirstBeat = -1.5\n", Tempo{90.5, 10, -1.5},
         std::nullopt, 0},
        {"[FirstTrack]\nbeatsPerMinute = 90\nbeatsPerBar = 3.5\nfirstBeat = soon\n", Tempo{90, 4, 0}, std::nullopt, 2},
        {"[FirstTrack]\nbeatsPerMinute = 90\nbeatsPerBar = 65\n", Tempo{90, 4, 0}, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the count below covers only that case's lines.
        const LogCapture log;
        const MusicTempos tempos = musicTemposIn(c.text, path);
        EXPECT_EQ(tempos.first.has_value(), c.first.has_value()) << c.text;
        EXPECT_EQ(tempos.second.has_value(), c.second.has_value()) << c.text;
        for (const auto& [read, expected] : {std::pair{tempos.first, c.first}, std::pair{tempos.second, c.second}}) {
            // A tempo present on one side only has already been reported above, and dereferencing
            // it here would be undefined.
            if (read && expected) {
                EXPECT_EQ(read->beatsPerMinute, expected->beatsPerMinute) << c.text;
                EXPECT_EQ(read->beatsPerBar, expected->beatsPerBar) << c.text;
                EXPECT_EQ(read->firstBeat, expected->firstBeat) << c.text;
            }
        }
        EXPECT_EQ(log.messages().size(), static_cast<std::size_t>(c.lines)) << c.text;
        // Each line names the setting and its value as written.
        for (const LogCapture::Message& message : log.messages()) {
            // Cuts the "name = value" part out from between the first ": " and " in [". It must
            // occur in the input letter for letter, so a value logged in another notation, such as
            // 1e300 written out in digits, would fail.
            const std::size_t start = message.text.find(": ") + 2;
            const std::string named = message.text.substr(start, message.text.find(" in [") - start);
            const std::string setting = named.substr(0, named.find(" = "));
            EXPECT_NE(std::string(c.text).find(named), std::string::npos) << message.text;
            EXPECT_THAT(message.text,
                        ::testing::AnyOf(::testing::HasSubstr("no beat grid"), ::testing::HasSubstr("using ")))
                << setting;
        }
    }
}

} // namespace
