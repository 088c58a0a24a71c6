#include "soundtesting.h"

#include "time/musicplan.h"
#include "time/showtimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace soundtesting;

namespace {

// The wave writer mixes periods of 1024 frames (23 ms) once they are due, waking every half
// period, and falls behind on a busy machine: what a call at time t changes lands in the next
// period mixed, which starts somewhat before t (up to this much) and never after it.
constexpr double margin = 0.1;

// Plays on the default device, which the tests turn into a WAV writer, and checks what was
// heard. Tests make their tones first, then start recording. Times are counted from just
// before the engine is created, which starts the recording's clock. A sound of length L
// played at time t is then surely heard from t to t + L - margin, and surely not before
// t - margin nor after t + L.
class Recorded : public ::testing::Test {
protected:
    void SetUp() override { recordDefaultDevice(); }

    void startRecording()
    {
        start = Clock::now();
        engine.reset(createSoundEngine());
        ASSERT_TRUE(engine);
        ASSERT_FALSE(engine->isLoopback());
    }

    double now() const { return secondsSince(start); }

    Sound& play(const std::string& path, bool looped = false, bool startPaused = false)
    {
        sounds.emplace_back(engine->play2D(path, looped, startPaused, true));
        EXPECT_TRUE(sounds.back());
        return *sounds.back();
    }

    // Closing the device completes the file.
    Recording stop()
    {
        sounds.clear();
        engine.reset();
        return Recording::load(recordingFile());
    }

    Held<SoundEngine> engine;
    Clock::time_point start;
    std::vector<Held<Sound>> sounds;
};

TEST_F(Recorded, StartedPausedIsSilentUntilUnpaused)
{
    const std::string path = tone(0.4, 440);
    startRecording();
    Sound& sound = play(path, false, true);
    sleepFor(0.4);
    EXPECT_TRUE(sound.getIsPaused());
    EXPECT_FALSE(sound.isFinished());
    const double unpaused = now();
    sound.setIsPaused(false);
    EXPECT_FALSE(sound.getIsPaused());
    ASSERT_GT(waitUntilFinished(sound, start, 5.0), 0.0);
    const Recording heard = stop();

    const double onset = heard.onset(0.05f);
    EXPECT_GT(onset, unpaused - margin);
    EXPECT_LT(onset, unpaused + 0.005);
    EXPECT_GT(heard.level(440, unpaused, unpaused + 0.4 - margin), 0.2);
}

TEST_F(Recorded, PausedSoundResumesWhereItStopped)
{
    const std::string path = tone(0.6, 440);
    startRecording();
    const double played = now();
    Sound& sound = play(path);
    sleepFor(0.3);
    const double paused = now();
    sound.setIsPaused(true);
    EXPECT_TRUE(sound.getIsPaused());
    sleepFor(0.35);
    EXPECT_FALSE(sound.isFinished());
    const double resumed = now();
    sound.setIsPaused(false);
    ASSERT_GT(waitUntilFinished(sound, start, 5.0), 0.0);
    const Recording heard = stop();

    EXPECT_GT(heard.level(440, played, paused - margin), 0.2);
    EXPECT_LT(heard.rms(paused, resumed - margin), 0.001);
    EXPECT_GT(heard.level(440, resumed, resumed + 0.2), 0.2);
    // Nothing skipped, nothing repeated: 0.6 s of tone in all.
    EXPECT_NEAR(heard.audibleSeconds(0.01), 0.6, 0.01);
}

TEST_F(Recorded, LoopWrapsWithoutAGap)
{
    const std::string path = tone(0.3, 440, Encoding::Mp3);
    startRecording();
    const double played = now();
    play(path, true);
    sleepFor(1.2);
    const double stopped = now();
    const Recording heard = stop();

    const double onset = heard.onset(0.05f);
    EXPECT_GT(onset, played - margin);
    EXPECT_LT(onset, played + 0.005);
    const double steady = heard.rms(onset + 0.02, stopped - margin);
    EXPECT_GT(steady, 0.1);
    // A gap of even a few milliseconds at a wrap (every 0.3 s) would sink one of these windows.
    constexpr double window = 0.0025;
    for (double from = onset + 0.02; from + window < stopped - margin; from += window) {
        const double level = heard.rms(from, from + window);
        ASSERT_GT(level, 0.8 * steady) << "at " << from << " s";
        ASSERT_LT(level, 1.2 * steady) << "at " << from << " s";
    }
}

TEST_F(Recorded, TwoSoundsKeepTheirOwnVolumes)
{
    const std::string lowPath = tone(0.8, 440);
    const std::string highPath = tone(0.8, 660);
    startRecording();
    Sound& high = play(highPath, false, true);
    high.setVolume(0.25f);
    Sound& low = play(lowPath);
    high.setIsPaused(false);
    sleepFor(0.4);
    low.setVolume(0.5f);
    ASSERT_GT(waitUntilFinished(high, start, 5.0), 0.0);
    ASSERT_GT(waitUntilFinished(low, start, 5.0), 0.0);
    const Recording heard = stop();

    // Found in the recording itself, so a mixer running late cannot blur it: the loudness
    // ratio of the two tones is 4 until the change and 2 after it, with one window between.
    constexpr double window = 0.05;
    const double onset = heard.onset(0.05f);
    std::vector<double> ratios;
    for (double from = onset + 0.02; from + window < onset + 0.8 - 0.02; from += window)
        ratios.push_back(heard.level(440, from, from + window) / heard.level(660, from, from + window));
    const auto changed = std::ranges::find_if(ratios, [](double ratio) { return ratio < 3.7; });
    ASSERT_GE(changed - ratios.begin(), 2);
    ASSERT_GE(ratios.end() - changed, 3);
    for (auto ratio = ratios.begin(); ratio != changed; ++ratio)
        EXPECT_NEAR(*ratio, 4.0, 0.3);
    for (auto ratio = changed + 1; ratio != ratios.end(); ++ratio)
        EXPECT_NEAR(*ratio, 2.0, 0.15);
}

// With a sound device, the show's music is heard as it should be.
TEST_F(Recorded, FadeThenSecondTrackUntilItFinishes)
{
    const std::string root = musicFolder(tone(0.4, 440, Encoding::Mp3), tone(0.5, 880, Encoding::Mp3));
    start = Clock::now();
    auto soundtrack = std::make_unique<Soundtrack>(DeviceChoice::Automatic, root);
    ASSERT_TRUE(soundtrack->hasEngine());
    const auto [shown, secondStarted, finished] = TwoTrackShow::play(*soundtrack, start);
    ASSERT_GT(secondStarted, 0.0);
    ASSERT_GT(finished, 0.0);
    EXPECT_NEAR(finished - secondStarted, 0.5, 0.05) << "the show ends with its finale";
    sleepFor(0.2);
    soundtrack.reset();
    const Recording heard = Recording::load(recordingFile());

    const double fadeEnd = shown + TwoTrackShow::fadeEnd();
    const double startVolume
        = *timeline::fadeVolume(static_cast<float>(TwoTrackShow::from), MusicPlan{}.fadeStart, MusicPlan{}.fadeEnd);
    const double opening = heard.level(440, shown + margin, shown + 0.3);
    EXPECT_GT(opening, 0.2 * startVolume);
    // Quieter step by step: each window no louder than the one before, halfway about half.
    double previous = opening;
    for (double from = shown + 0.3; from + 0.05 < fadeEnd; from += 0.05) {
        const double level = heard.level(440, from, from + 0.05);
        EXPECT_LE(level, previous * 1.01) << "at " << from << " s";
        previous = level;
    }
    const double middle = (shown + fadeEnd) / 2;
    const double halfway = heard.level(440, middle - 0.05, middle + 0.05);
    EXPECT_GT(halfway, 0.2 * opening);
    EXPECT_LT(halfway, 0.9 * opening);
    EXPECT_LT(heard.level(440, fadeEnd + margin, heard.seconds()), 0.03 * opening);
    const double full = opening / startVolume;
    EXPECT_LT(heard.level(880, 0.0, secondStarted - margin), 0.01 * full);
    EXPECT_GT(heard.level(880, secondStarted + margin, secondStarted + 0.5 - margin), 0.8 * full);
    // The end is in the file by the time it is noticed.
    EXPECT_LT(heard.level(880, finished + margin, heard.seconds()), 0.01 * full);
}

// A seek takes the music to the track, place and volume of the show's new time at once.
TEST_F(Recorded, SeekingMovesTheMusicWithTheShow)
{
    // The finale rises in pitch second by second, so the place played in it can be heard.
    const std::string first = tone(3.0, 440, Encoding::Mp3);
    const std::string second = tones({{8.0, 660}, {4.0, 880}}, Encoding::Mp3);
    const std::string root = musicFolder(first, second);
    start = Clock::now();
    auto soundtrack = std::make_unique<Soundtrack>(DeviceChoice::Automatic, root);
    ASSERT_TRUE(soundtrack->hasEngine());

    struct Jump {
        double showTime;
        double at;
    };
    // 10 s: the first act; 228.72: the fade, at half volume; 241: 9.17 s into the finale;
    // 5: back in the first act.
    const std::vector<Jump> jumps = {{10.0, 0.0}, {228.72, 0.0}, {241.0, 0.0}, {5.0, 0.0}};
    std::vector<double> times;
    soundtrack->setPaused(false);
    for (const Jump& jump : jumps) {
        times.push_back(secondsSince(start));
        soundtrack->seek(jump.showTime);
        sleepFor(0.6);
    }
    times.push_back(secondsSince(start));
    soundtrack.reset();
    const Recording heard = Recording::load(recordingFile());

    const auto level = [&](int frequency, std::size_t jump) {
        return heard.level(frequency, times[jump] + margin, times[jump + 1]);
    };
    const double full = level(440, 0);
    EXPECT_GT(full, 0.2);
    EXPECT_NEAR(level(440, 1), 0.5 * full, 0.15 * full) << "the fade's volume";
    EXPECT_LT(level(660, 2), 0.1 * full) << "the start of the finale instead of its place";
    EXPECT_GT(level(880, 2), 0.8 * full) << "the finale at its place";
    // Well below the half volume it had: on a busy machine a mix period of it may still land here.
    EXPECT_LT(level(440, 2), 0.2 * full) << "the first track is silent in the finale";
    EXPECT_GT(level(440, 3), 0.8 * full) << "back to the first act at full volume";
    EXPECT_LT(level(880, 3), 0.05 * full);
}

// Untracked sounds belong to the engine: let go when they finish, or when the engine goes.
TEST_F(Recorded, UntrackedSoundsPlayToTheEnd)
{
    const std::string once = tone(0.3, 440);
    const std::string looped = tone(0.3, 660);
    startRecording();
    const double playedOnce = now();
    EXPECT_EQ(engine->play2D(once), nullptr);
    sleepFor(0.5);
    const double playedLooped = now();
    EXPECT_EQ(engine->play2D(looped, true), nullptr);
    sleepFor(0.3);
    const double stopped = now();
    const Recording heard = stop();

    EXPECT_GT(heard.level(440, playedOnce, playedOnce + 0.3 - margin), 0.2);
    EXPECT_LT(heard.level(440, playedOnce + 0.3, heard.seconds()), 0.01);
    EXPECT_GT(heard.level(660, playedLooped, stopped - margin), 0.2);
}

} // namespace
