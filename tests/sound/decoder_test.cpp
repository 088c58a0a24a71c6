/*
 * Checks that sound files decode to the expected samples and that unplayable ones are refused with
 * a reason. Generated tones are opened through Decoder::open, which gives a decoder or fills in
 * whyNot, and are then read to the end in chunks. The refusal tests write broken files to a
 * scratch folder and also watch standard error.
 */
#include "sound/decoder.h"
#include "soundtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace soundtesting;

namespace {

// Reads from the decoder's current position until read returns zero. The count returned is in
// frames, so a last chunk of 300 stereo frames adds 600 samples and leaves the stale rest of the
// buffer out.
std::vector<std::int16_t> readAll(Decoder& decoder)
{
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> chunk(1000 * static_cast<std::size_t>(decoder.channels()));
    while (const std::size_t frames = decoder.read(chunk))
        samples.insert(samples.end(), chunk.begin(),
                       chunk.begin() + static_cast<std::ptrdiff_t>(frames) * decoder.channels());
    return samples;
}

// Samples are widened to int first, so -32768 gives 32768, which 16 bits could not hold. No
// samples give 0.
int peak(const std::vector<std::int16_t>& samples)
{
    int largest = 0;
    for (const std::int16_t sample : samples)
        largest = std::max(largest, std::abs(int{sample}));
    return largest;
}

} // namespace

// The encoder's delay and padding must not reach the output, or a looped track would click.
TEST(Decoder, ReadsMp3FromLameGaplessly)
{
    std::string whyNot;
    auto mp3 = Decoder::open(tone(2.0, 440, Encoding::Mp3, 2), whyNot);
    ASSERT_TRUE(mp3) << whyNot;
    // Two seconds at 44100 Hz are 88200 frames, and any encoder padding left in would raise the
    // count.
    EXPECT_EQ(mp3->frames(), 88200);
    EXPECT_EQ(mp3->channels(), 2);
    EXPECT_EQ(mp3->sampleRate(), 44100);
    const auto decoded = readAll(*mp3);
    EXPECT_EQ(decoded.size(), 88200u * 2);

    auto wav = Decoder::open(tone(2.0, 440, Encoding::Wav, 2), whyNot);
    ASSERT_TRUE(wav) << whyNot;
    // MP3 is lossy, so peaks are compared instead of samples, within 5% of full scale, about 1638
    // steps.
    EXPECT_NEAR(peak(decoded), peak(readAll(*wav)), 0.05 * 32767);
}

TEST(Decoder, SeekingToTheStartReadsTheSameSoundAgain)
{
    std::string whyNot;
    auto decoder = Decoder::open(tone(0.3, 440, Encoding::Mp3), whyNot);
    ASSERT_TRUE(decoder) << whyNot;
    const auto first = readAll(*decoder);
    // The first pass has reached the end, so the seek must also bring the decoder back from there.
    decoder->seek(0);
    const auto again = readAll(*decoder);
    ASSERT_EQ(again.size(), first.size());
    // The MP3 decoder's rounding may differ by one step between passes.
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_NEAR(again[i], first[i], 1) << "sample " << i;
}

// What is said of each file that cannot be played, and that the MP3 decoder's own complaints
// about a damaged file stay off standard error.
TEST(Decoder, SaysWhyAFileCannotBePlayedAndKeepsTheDecoderQuiet)
{
    const std::string mp3 = tone(2.0, 440, Encoding::Mp3, 2);
    std::string bytes;
    {
        std::ifstream whole(mp3, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>());
    }
    const auto cut = scratchFolder() / "cut.mp3";
    // The temporary stream closes at the end of the statement, so the 100 bytes are on disk before
    // the file is opened for decoding.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 100);
    const auto text = scratchFolder() / "words.mp3";
    std::ofstream(text) << "not a sound\n";
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {cut.string(), "the file exists but cannot be decoded as sound"},
        {text.string(), "the file exists but cannot be decoded as sound"},
        {(scratchFolder() / "gone.mp3").string(), "the file does not exist"},
    };
    for (const auto& c : cases) {
        std::string whyNot;
        ::testing::internal::CaptureStderr();
        // Only the bool outlives this statement: a decoder opened by mistake is destroyed while
        // the capture still runs.
        const bool opened = static_cast<bool>(Decoder::open(c.path, whyNot));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(opened) << c.path;
        EXPECT_EQ(whyNot, c.why) << c.path;
        EXPECT_EQ(said, "") << c.path;
    }
}

TEST(Decoder, RefusesWhatCannotBePlayed)
{
    const auto text = scratchFolder() / "notes.txt";
    std::ofstream(text) << "not a sound\n";
    // An empty file, plain text and a missing path must each give some reason; the wording is left
    // open here.
    for (const std::string& path : {emptyFile(), text.string(), (scratchFolder() / "missing.wav").string()}) {
        std::string whyNot;
        EXPECT_FALSE(Decoder::open(path, whyNot)) << path;
        EXPECT_FALSE(whyNot.empty()) << path;
    }
}
