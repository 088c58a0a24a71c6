#include "soundtesting.h"

#include "time/transport.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

using namespace soundtesting;

namespace {

// Rendering runs behind the wall clock by at most one mix period: a sound may start being
// mixed that much before the call that started it, never later than the next period.
constexpr double early = 0.03;
constexpr double late = 0.15;

// Timing on the silent real-time output, which never makes a noise on a developer's machine.
// Tones are made before any clock starts.
class SoundTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        recordDefaultDevice();
        engine.reset(createSoundEngine(DeviceChoice::Loopback));
        ASSERT_TRUE(engine);
    }

    Held<Sound> play(const std::string& path, bool looped = false, bool startPaused = false)
    {
        Held<Sound> sound(engine->play2D(path, looped, startPaused, true));
        EXPECT_TRUE(sound);
        return sound;
    }

    // The sound, counted from `from`, ends `length` seconds later, give or take a mix period.
    static void expectFinishesAfter(const Sound& sound, Clock::time_point from, double length)
    {
        const double finished = waitUntilFinished(sound, from, 3.0);
        EXPECT_GE(finished, length - early);
        EXPECT_LE(finished, length + late);
    }

    Held<SoundEngine> engine;
};

class SoundLength : public SoundTiming, public ::testing::WithParamInterface<Encoding> {};

TEST_P(SoundLength, FinishesAfterItsLengthAndNotBefore)
{
    const std::string path = tone(0.5, 440, GetParam());
    const auto start = Clock::now();
    const auto sound = play(path);
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sound->isFinished());
    expectFinishesAfter(*sound, start, 0.5);
    EXPECT_TRUE(sound->isFinished());
}

INSTANTIATE_TEST_SUITE_P(Encodings, SoundLength, ::testing::Values(Encoding::Wav, Encoding::Mp3),
                         [](const auto& instance) { return instance.param == Encoding::Wav ? "Wav" : "Mp3"; });

TEST_F(SoundTiming, LoopedNeverFinishes)
{
    const auto start = Clock::now();
    const auto sound = play(tone(0.3, 440, Encoding::Mp3), true);
    ASSERT_TRUE(sound);
    EXPECT_LT(waitUntilFinished(*sound, start, 1.0), 0.0);
}

// Starting paused and pausing are heard in recording_test.cpp, sample by sample.

TEST_F(SoundTiming, PlayPositionZeroRestartsAPlayingSound)
{
    const auto sound = play(tone(0.5, 440, Encoding::Mp3));
    ASSERT_TRUE(sound);
    sleepFor(0.3);
    const auto restarted = Clock::now();
    sound->setPlayPosition(0);
    expectFinishesAfter(*sound, restarted, 0.5);
}

TEST_F(SoundTiming, PlayPositionZeroRestartsAFinishedSound)
{
    const auto sound = play(tone(0.3, 440, Encoding::Mp3));
    ASSERT_TRUE(sound);
    ASSERT_GT(waitUntilFinished(*sound, Clock::now(), 3.0), 0.0);
    const auto restarted = Clock::now();
    sound->setPlayPosition(0);
    EXPECT_FALSE(sound->isFinished());
    expectFinishesAfter(*sound, restarted, 0.3);
}

TEST_F(SoundTiming, PausedRestartWaitsToBeUnpaused)
{
    const auto sound = play(tone(0.3, 440));
    ASSERT_TRUE(sound);
    sound->setIsPaused(true);
    sound->setPlayPosition(0);
    sleepFor(0.5);
    EXPECT_FALSE(sound->isFinished());
    sound->setIsPaused(false);
    EXPECT_GE(waitUntilFinished(*sound, Clock::now(), 3.0), 0.3 - early);
}

TEST_F(SoundTiming, PlayPositionPastTheEndFinishes)
{
    const auto sound = play(tone(0.3, 440));
    ASSERT_TRUE(sound);
    sound->setPlayPosition(10'000);
    EXPECT_GE(waitUntilFinished(*sound, Clock::now(), 0.1), 0.0);
}

TEST_F(SoundTiming, VolumeIsTheOneLastSetWithinZeroToOne)
{
    const auto sound = play(tone(0.3, 440));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->getVolume(), 1.0f);
    sound->setVolume(0.25f);
    EXPECT_EQ(sound->getVolume(), 0.25f);
    sound->setVolume(2.0f);
    EXPECT_EQ(sound->getVolume(), 1.0f);
    sound->setVolume(-1.0f);
    EXPECT_EQ(sound->getVolume(), 0.0f);
}

// Without a sound device the show still ends when its second track has played.
TEST_F(SoundTiming, TwoTrackShowEnds)
{
    Soundtrack soundtrack(DeviceChoice::Loopback,
                          musicFolder(tone(0.4, 440, Encoding::Mp3), tone(0.5, 880, Encoding::Mp3)));
    const auto show = TwoTrackShow::play(soundtrack, Clock::now());
    ASSERT_GT(show.secondStarted, show.shown + TwoTrackShow::finaleStart() - 0.02);
    ASSERT_GT(show.finished, 0.0);
    EXPECT_NEAR(show.finished - show.secondStarted, 0.5, 0.05);
    const Sound& finale = *soundtrack.sound(MusicTrack::Second);
    EXPECT_GE(waitUntilFinished(finale, Clock::now(), 1.0), 0.0) << "the finale's sound played to its end";
    EXPECT_FALSE(soundtrack.sound(MusicTrack::First)->isFinished());
}

TEST_F(SoundTiming, PlayPositionIsWhatHasBeenHeard)
{
    const auto sound = play(tone(3.0, 440, Encoding::Mp3));
    ASSERT_TRUE(sound);
    const auto started = Clock::now();
    sleepFor(0.5);
    EXPECT_NEAR(sound->playPosition(), secondsSince(started), late);
    EXPECT_NEAR(sound->playLength(), 3.0, 0.001);

    sound->setPlayPosition(2000);
    EXPECT_NEAR(sound->playPosition(), 2.0, 0.001) << "a jump shows at once";
    sound->setIsPaused(true);
    sleepFor(0.3);
    const double paused = sound->playPosition();
    EXPECT_NEAR(paused, 2.0, late);
    sleepFor(0.3);
    EXPECT_EQ(sound->playPosition(), paused) << "paused, it holds its place";
    sound->setIsPaused(false);
    EXPECT_GE(waitUntilFinished(*sound, Clock::now(), 2.0), 0.0);
    EXPECT_NEAR(sound->playPosition(), 3.0, 0.001) << "a finished sound stands at its end";
}

TEST_F(SoundTiming, PlayPositionOfALoopWraps)
{
    const auto sound = play(tone(0.5, 440, Encoding::Mp3), true);
    ASSERT_TRUE(sound);
    const auto started = Clock::now();
    sleepFor(0.8);
    const double expected = std::fmod(secondsSince(started), 0.5);
    const double position = sound->playPosition();
    EXPECT_LT(position, 0.5);
    // Near the wrap either side of it is close.
    EXPECT_LT(std::min(std::abs(position - expected), 0.5 - std::abs(position - expected)), late);
}

// With slow frames the transport, following the music, keeps the clock to what is heard
// instead of falling behind a thirtieth of a second a frame.
TEST_F(SoundTiming, FollowingTheMusicKeepsTheClockWithItWhenFramesAreSlow)
{
    Transport transport(
        std::make_unique<Soundtrack>(DeviceChoice::Loopback,
                                     musicFolder(tone(4.0, 440, Encoding::Mp3), tone(1.0, 880, Encoding::Mp3))));
    transport.applySettings(1.0f, 100.0f, true);
    transport.restart();
    const auto started = Clock::now();
    constexpr double frame = 0.1;
    double worst = 0.0;
    for (int i = 0; i < 20; ++i) {
        sleepFor(frame);
        transport.advance(static_cast<float>(frame));
        worst = std::max(worst, std::abs(transport.time() - *transport.soundtrack().heardTime(transport.time())));
    }
    EXPECT_LT(worst, frame) << "the picture stays within a frame of the music";
    EXPECT_NEAR(transport.time() - 100.0, secondsSince(started), late)
        << "20 slow frames move the show by the time they took, not by 20 thirtieths";
}

} // namespace
