/*
 * Checks which engine each device choice yields, what unplayable files return and log, and how
 * long sounds and their engine live. The fixture first points the process's default device at a
 * WAV writer, so a test asking for that device records to disk. Tones are made before the clock
 * starts, because making one runs an outside program whose time would count as playing time.
 */
#include "soundtesting.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace soundtesting;

namespace {

class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override { recordDefaultDevice(); }
};

TEST_F(SoundEngineTest, NoDeviceMeansNoEngine)
{
    EXPECT_EQ(createSoundEngine(DeviceChoice::None), nullptr);
}

// Makes the default device (the wave writer) fail to open while it lives.
class DefaultDeviceGone {
public:
    // Renaming the folder leaves the wave writer nowhere to create its file. The folder must
    // already exist, so recordDefaultDevice() has to run first.
    DefaultDeviceGone() { std::filesystem::rename(recordingFile().parent_path(), hidden); }
    ~DefaultDeviceGone() { std::filesystem::rename(hidden, recordingFile().parent_path()); }
    DefaultDeviceGone(const DefaultDeviceGone&) = delete;
    DefaultDeviceGone& operator=(const DefaultDeviceGone&) = delete;

private:
    std::filesystem::path hidden = scratchFolder() / "hidden";
};

TEST_F(SoundEngineTest, WithoutADeviceFallsBackToSilentRealTimeOutput)
{
    const std::string path = tone(0.3, 440);
    Held<SoundEngine> engine;
    {
        // Lives only while the engine picks its device; the folder is back before later tests
        // record into it.
        const DefaultDeviceGone gone;
        engine.reset(createSoundEngine());
    }
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->isLoopback());
    const auto start = Clock::now();
    const Held<Sound> sound(engine->play2D(path, false, false, true));
    ASSERT_TRUE(sound);
    // 0.27 is the tone's 0.3 s less a 0.03 s mix period; a timeout gives -1 and fails too.
    EXPECT_GE(waitUntilFinished(*sound, start, 3.0), 0.27);
}

TEST_F(SoundEngineTest, UsesTheDefaultDeviceWhenItOpens)
{
    const Held<SoundEngine> engine(createSoundEngine());
    ASSERT_TRUE(engine);
    EXPECT_FALSE(engine->isLoopback());
}

TEST_F(SoundEngineTest, FilesThatCannotBePlayedGiveNoSoundAndSayWhy)
{
    const Held<SoundEngine> engine(createSoundEngine(DeviceChoice::Loopback));
    ASSERT_TRUE(engine);
    const auto text = scratchFolder() / "notes.txt";
    std::ofstream(text) << "not a sound\n";
    for (const std::string& path : {emptyFile(), text.string(), (scratchFolder() / "missing.mp3").string()}) {
        const LogCapture log;
        EXPECT_EQ(engine->play2D(path, true, true, true), nullptr) << path;
        const std::string said = log.text();
        EXPECT_NE(said.find(path), std::string::npos) << said;
        // The first line end must be the last character, so exactly one line was logged. An empty
        // log would pass here, since npos equals 0 - 1, which is why the path is looked for first.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    }
}

TEST_F(SoundEngineTest, SoundsKeepTheirEngineAlive)
{
    SoundEngine* engine = createSoundEngine(DeviceChoice::Loopback);
    ASSERT_TRUE(engine);
    Sound* sound = engine->play2D(tone(0.3, 440), false, false, true);
    ASSERT_TRUE(sound);
    // False means the engine was not destroyed: the playing sound still holds it.
    EXPECT_FALSE(engine->drop());
    EXPECT_GT(waitUntilFinished(*sound, Clock::now(), 3.0), 0.0);
    EXPECT_TRUE(sound->drop());
}

TEST_F(SoundEngineTest, EnginesPlayIndependently)
{
    const std::string shortTone = tone(0.3, 440);
    const std::string longTone = tone(0.5, 440);
    const Held<SoundEngine> first(createSoundEngine(DeviceChoice::Loopback));
    const Held<SoundEngine> second(createSoundEngine(DeviceChoice::Loopback));
    ASSERT_TRUE(first && second);
    const auto start = Clock::now();
    const Held<Sound> shorter(first->play2D(shortTone, false, false, true));
    const Held<Sound> longer(second->play2D(longTone, false, false, true));
    ASSERT_TRUE(shorter && longer);
    EXPECT_GE(waitUntilFinished(*shorter, start, 3.0), 0.27);
    EXPECT_FALSE(longer->isFinished());
    // Both waits count from the same start, so the time spent on the shorter tone is included.
    EXPECT_GE(waitUntilFinished(*longer, start, 3.0), 0.47);
}

} // namespace
