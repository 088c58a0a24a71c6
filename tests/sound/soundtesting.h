#pragma once

#include "sound/held.h"
#include "sound/sound.h"
#include "sound/soundengine.h"
#include "time/soundtrack.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What every sound test shares: a scratch folder, tones made with sox and lame, and OpenAL
// Soft set up to write whatever a real device plays into a WAV file.
namespace soundtesting {

using Clock = std::chrono::steady_clock;

// Must run before the process's first OpenAL call (OpenAL Soft reads its settings once):
// the default device becomes the wave writer, recording into `recordingFile()`.
void recordDefaultDevice();
const std::filesystem::path& scratchFolder();
// Written by the default device; complete once the engine that opened it is gone.
std::filesystem::path recordingFile();

enum class Encoding { Wav, Mp3 };
// A sine tone at half of full scale, made once per process and kept in the scratch folder.
std::string tone(double seconds, int frequency, Encoding encoding = Encoding::Wav, int channels = 1);
// Tones one after another, each (seconds, frequency).
std::string tones(const std::vector<std::pair<double, int>>& parts, Encoding encoding = Encoding::Wav);
// A valid WAV file without a single frame.
std::string emptyFile();

// Runs a program found on PATH with the given arguments (no shell) and waits for it.
bool runProgram(const std::vector<std::string>& arguments);

double secondsSince(Clock::time_point start);
// Polls until the sound reports finished; the seconds since `start` it took, or a negative
// number after `timeout` seconds.
double waitUntilFinished(const Sound& sound, Clock::time_point start, double timeout);
void sleepFor(double seconds);

// A folder laid out as the show reads its music, the two tracks being the given files; the
// returned prefix stands where the show's asset root would.
std::string musicFolder(const std::string& first, const std::string& second);

// The end of the show's music, played by the show's own soundtrack on a clock that follows the
// wall clock, one frame every 10 ms: from `from`, inside the first track's fade, through the
// moment of silence and the finale, until the soundtrack says the show has ended.
struct TwoTrackShow {
    static constexpr double from = 229.0;

    // Seconds since `start`; negative for what did not happen within 8 s.
    double shown = -1.0;
    double secondStarted = -1.0;
    double finished = -1.0;

    static TwoTrackShow play(Soundtrack& soundtrack, Clock::time_point start);
    // Seconds after `shown` that the fade ends and the finale starts.
    static double fadeEnd();
    static double finaleStart();
};

// A recorded file, its first channel as floats in -1..1.
struct Recording {
    int rate = 0;
    std::vector<float> samples;

    static Recording load(const std::filesystem::path& path);
    double seconds() const { return static_cast<double>(samples.size()) / rate; }
    // Amplitude of the sine at `frequency` between the two times (a Goertzel filter).
    double level(int frequency, double from, double to) const;
    // Root mean square of the samples between the two times.
    double rms(double from, double to) const;
    // How long the signal is louder than `threshold` (root mean square over 1 ms windows).
    double audibleSeconds(double threshold) const;
    // The first time the signal's magnitude exceeds `threshold`; negative when it never does.
    double onset(float threshold) const;
};

} // namespace soundtesting
