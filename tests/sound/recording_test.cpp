#include "soundtesting.h"

#include <gtest/gtest.h>

using namespace soundtesting;

namespace {

// Mixing runs in periods of 1024 frames (23 ms): what a call changes shows in the recording
// up to one period before or after the moment of the call.
constexpr double period = 0.03;

// Plays on the default device, which the tests turn into a WAV writer, and checks what was
// heard. The recording's time 0 is the moment the engine was created.
class Recorded : public ::testing::Test {
protected:
    void SetUp() override
    {
        recordDefaultDevice();
        engine.reset(createSoundEngine());
        start = Clock::now();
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

    void waitUntil(double time) const { sleepFor(time - now()); }

    Held<SoundEngine> engine;
    Clock::time_point start;
    std::vector<Held<Sound>> sounds;
};

TEST_F(Recorded, StartedPausedIsSilentUntilUnpaused)
{
    Sound& sound = play(tone(0.3, 440), false, true);
    waitUntil(0.4);
    const double unpaused = now();
    sound.setIsPaused(false);
    ASSERT_GT(waitUntilFinished(sound, start, 3.0), 0.0);
    const Recording heard = stop();

    EXPECT_NEAR(heard.onset(0.05f), unpaused, period);
    EXPECT_GT(heard.level(440, unpaused + period, unpaused + 0.25), 0.2);
}

TEST_F(Recorded, PausedSoundResumesWhereItStopped)
{
    Sound& sound = play(tone(0.6, 440));
    waitUntil(0.25);
    const double paused = now();
    sound.setIsPaused(true);
    waitUntil(0.6);
    const double resumed = now();
    sound.setIsPaused(false);
    ASSERT_GT(waitUntilFinished(sound, start, 3.0), 0.0);
    const Recording heard = stop();

    EXPECT_GT(heard.level(440, 0.05, paused - period), 0.2);
    EXPECT_LT(heard.rms(paused + period, resumed - period), 0.001);
    EXPECT_GT(heard.level(440, resumed + period, resumed + 0.3), 0.2);
    // Nothing skipped, nothing repeated: 0.6 s of tone in all.
    EXPECT_NEAR(heard.audibleSeconds(0.01), 0.6, 0.01);
}

TEST_F(Recorded, LoopWrapsWithoutAGap)
{
    play(tone(0.3, 440, Encoding::Mp3), true);
    const double played = now();
    waitUntil(1.2);
    const double stopped = now();
    const Recording heard = stop();

    const double onset = heard.onset(0.05f);
    EXPECT_NEAR(onset, played, period);
    const double steady = heard.rms(onset + 0.02, stopped - period);
    EXPECT_GT(steady, 0.1);
    // A gap of even a few milliseconds at a wrap (every 0.3 s) would sink one of these windows.
    constexpr double window = 0.0025;
    for (double from = onset + 0.02; from + window < stopped - period; from += window) {
        const double level = heard.rms(from, from + window);
        ASSERT_GT(level, 0.8 * steady) << "at " << from << " s";
        ASSERT_LT(level, 1.2 * steady) << "at " << from << " s";
    }
}

TEST_F(Recorded, TwoSoundsKeepTheirOwnVolumes)
{
    Sound& low = play(tone(0.8, 440));
    Sound& high = play(tone(0.8, 660));
    high.setVolume(0.25f);
    waitUntil(0.45);
    const double changed = now();
    low.setVolume(0.5f);
    ASSERT_GT(waitUntilFinished(high, start, 3.0), 0.0);
    ASSERT_GT(waitUntilFinished(low, start, 3.0), 0.0);
    const Recording heard = stop();

    const auto ratio = [&heard](double from, double to) { return heard.level(440, from, to) / heard.level(660, from, to); };
    EXPECT_NEAR(ratio(0.1, changed - period), 4.0, 0.3);
    EXPECT_NEAR(ratio(changed + period, 0.75), 2.0, 0.15);
}

// The show's music: a looped track faded out by volume steps, a second track started once the
// first is quiet, and its end noticed.
TEST_F(Recorded, FadeThenSecondTrackUntilItFinishes)
{
    Sound& first = play(tone(0.4, 440, Encoding::Mp3), true, true);
    first.setIsPaused(false);
    constexpr double fadeFrom = 0.5;
    constexpr double fadeTo = 0.9;
    constexpr double secondFrom = 1.0;
    Sound* current = &first;
    double secondStarted = -1.0;
    double finished = -1.0;
    while (finished < 0.0 && now() < 3.0) {
        const double t = now();
        if (t > fadeFrom && t < fadeTo)
            current->setVolume(static_cast<float>(1.0 - (t - fadeFrom) / (fadeTo - fadeFrom)));
        else if (t > secondFrom && current->getVolume() < 0.5f) {
            secondStarted = now();
            current = &play(tone(0.5, 880, Encoding::Mp3));
        } else if (current->isFinished())
            finished = now();
        sleepFor(0.01);
    }
    ASSERT_GT(secondStarted, 0.0);
    ASSERT_GT(finished, 0.0);
    EXPECT_GE(finished - secondStarted, 0.5 - period);
    EXPECT_LE(finished - secondStarted, 0.5 + 0.1);
    waitUntil(finished + 0.2);
    const Recording heard = stop();
    const double full = heard.level(440, 0.1, fadeFrom - period);
    EXPECT_GT(full, 0.2);
    double previous = full;
    for (double from = fadeFrom + period; from + 0.05 < fadeTo; from += 0.05) {
        const double level = heard.level(440, from, from + 0.05);
        EXPECT_LT(level, previous) << "at " << from << " s";
        previous = level;
    }
    EXPECT_LT(heard.level(440, fadeTo + period, heard.seconds()), 0.03 * full);
    EXPECT_LT(heard.level(880, 0.0, secondStarted - period), 0.01 * full);
    EXPECT_GT(heard.level(880, secondStarted + period, secondStarted + 0.45), 0.8 * full);
    // Mixing stays behind the clock: the end is in the file by the time it is noticed.
    EXPECT_LT(heard.level(880, finished, heard.seconds()), 0.01 * full);
}

// Untracked sounds belong to the engine: let go when they finish, or when the engine goes.
TEST_F(Recorded, UntrackedSoundsPlayToTheEnd)
{
    EXPECT_EQ(engine->play2D(tone(0.3, 440)), nullptr);
    waitUntil(0.5);
    EXPECT_EQ(engine->play2D(tone(0.3, 660), true), nullptr);
    waitUntil(0.8);
    const Recording heard = stop();

    EXPECT_GT(heard.level(440, period, 0.3 - period), 0.2);
    EXPECT_LT(heard.level(440, 0.3 + period, heard.seconds()), 0.01);
    EXPECT_GT(heard.level(660, 0.5 + period, 0.8 - period), 0.2);
}

} // namespace
