/*
 * Makes the material for sound tests, plays it against the wall clock and measures what was
 * recorded. Tones come from sox and lame, run as child processes, and are cached by name in a
 * scratch folder that lives as long as the process. Device settings go through environment
 * variables, so they must be in place before OpenAL is first used. A recording is loaded as one
 * channel of samples, and its measurements take times in seconds and turn them into sample
 * indices.
 */
#include "soundtesting.h"

#include "time/musicplan.h"
#include "time/showtimeline.h"

#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace soundtesting {

namespace {

struct ScratchFolder {
    std::filesystem::path path;

    ScratchFolder()
    {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string and
        // holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "quillmoor-sound-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
    }
    ~ScratchFolder()
    {
        // The overload taking an error code is used because an exception leaving a destructor
        // would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string join(const std::vector<std::string>& parts)
{
    std::ostringstream text;
    for (const auto& part : parts)
        text << part << ' ';
    return text.str();
}

} // namespace

// Made on the first call and removed with its contents at normal process exit. Processes running
// side by side each get their own folder, so equal file names don't clash.
const std::filesystem::path& scratchFolder()
{
    static const ScratchFolder folder;
    return folder.path;
}

std::filesystem::path recordingFile()
{
    return scratchFolder() / "recorded" / "output.wav";
}

void recordDefaultDevice()
{
    // The static's initializer runs once per process, however many fixtures call this.
    static const bool done = [] {
        std::filesystem::create_directories(recordingFile().parent_path());
        const auto config = scratchFolder() / "alsoft.conf";
        // The temporary stream closes at the end of this statement, so the settings are fully on
        // disk before the variable names them.
        std::ofstream(config) << "[general]\ndrivers = wave\nsample-type = int16\nfrequency = 44100\n"
                                 "channels = stereo\nhrtf = false\n[wave]\nfile = "
                              << recordingFile().string() << "\n";
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
        return true;
    }();
    static_cast<void>(done);
}

bool runProgram(const std::vector<std::string>& arguments)
{
    // The pointers borrow the strings in `arguments`, which outlive the spawn; the list must end
    // with a null pointer.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // A signal can interrupt waitpid, so it is called again until the child's status is in.
    while (waitpid(child, &status, 0) < 0) {
    }
    // A child killed by a signal counts as failed, as does any nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

void run(const std::vector<std::string>& arguments)
{
    if (!runProgram(arguments))
        throw std::runtime_error("failed: " + join(arguments));
}

// Makes `name` in the scratch folder once: `makeWav` writes the WAV file, lame encodes it when asked.
std::string madeOnce(const std::string& name, Encoding encoding, const std::function<void(const std::string&)>& makeWav)
{
    // Names enter the set only after their program succeeded, so a failed attempt is tried again
    // on the next call. An MP3 request also records its WAV: tone(0.3, 440, Mp3) leaves
    // tone-0.3s-440hz-1ch.wav for a later WAV request.
    static std::set<std::string> made;
    const std::string wav = (scratchFolder() / (name + ".wav")).string();
    const std::string wanted = encoding == Encoding::Wav ? wav : (scratchFolder() / (name + ".mp3")).string();
    if (made.contains(wanted))
        return wanted;
    if (!made.contains(wav))
        makeWav(wav);
    made.insert(wav);
    if (encoding == Encoding::Mp3)
        run({"lame", "--silent", wav, wanted});
    made.insert(wanted);
    return wanted;
}

} // namespace

std::string tone(double seconds, int frequency, Encoding encoding, int channels)
{
    std::ostringstream name;
    name << "tone-" << seconds << "s-" << frequency << "hz-" << channels << "ch";
    return madeOnce(name.str(), encoding, [&](const std::string& wav) {
        run({"sox", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16", wav, "synth",
             std::to_string(seconds), "sine", std::to_string(frequency), "vol", "0.5"});
    });
}

std::string tones(const std::vector<std::pair<double, int>>& parts, Encoding encoding)
{
    std::ostringstream name;
    std::vector<std::string> sox{"sox"};
    name << "tones";
    for (const auto& [seconds, frequency] : parts) {
        name << "-" << seconds << "s" << frequency << "hz";
        // Each part is itself a cached mono WAV file; given several inputs, sox joins them in
        // order into the last file named.
        sox.push_back(tone(seconds, frequency));
    }
    return madeOnce(name.str(), encoding, [&](const std::string& wav) {
        sox.push_back(wav);
        run(sox);
    });
}

std::string emptyFile()
{
    const std::string path = (scratchFolder() / "empty.wav").string();
    // Trimming to a length of zero leaves only the header.
    const std::vector<std::string> sox{"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "trim", "0", "0"};
    if (!runProgram(sox))
        throw std::runtime_error("failed: " + join(sox));
    return path;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Asks every 2 ms, so the result can be slightly late but never early. If `timeout` has already
// passed since `start`, the sound isn't asked at all.
double waitUntilFinished(const Sound& sound, Clock::time_point start, double timeout)
{
    while (secondsSince(start) < timeout) {
        if (sound.isFinished())
            return secondsSince(start);
        sleepFor(0.002);
    }
    return -1.0;
}

void sleepFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string musicFolder(const std::string& first, const std::string& second)
{
    // The counter gives each call a new folder; copy_file would throw if the target were already
    // there.
    static int folders = 0;
    const std::filesystem::path root = scratchFolder() / ("show-" + std::to_string(++folders));
    std::filesystem::create_directories(root / "music");
    std::filesystem::copy_file(first, root / MusicPlan{}.firstFile);
    std::filesystem::copy_file(second, root / MusicPlan{}.secondFile);
    return root.string() + "/";
}

double TwoTrackShow::fadeEnd()
{
    return MusicPlan{}.fadeEnd - from;
}

double TwoTrackShow::finaleStart()
{
    return MusicPlan{}.finaleStart - from;
}

TwoTrackShow TwoTrackShow::play(Soundtrack& soundtrack, Clock::time_point start)
{
    TwoTrackShow show;
    show.shown = secondsSince(start);
    soundtrack.seek(from);
    soundtrack.setPaused(false);
    while (show.finished < 0.0 && secondsSince(start) < show.shown + 8.0) {
        // Show time is 229 plus the seconds since `shown`: 1.5 s in, t is 230.5.
        const double t = from + secondsSince(start) - show.shown;
        soundtrack.update(t);
        // Taken from the show clock, not from the sound: the first frame past finaleStart. The
        // test for a negative value keeps later frames from overwriting it.
        if (t > MusicPlan{}.finaleStart && show.secondStarted < 0.0)
            show.secondStarted = secondsSince(start);
        if (soundtrack.ended(t))
            show.finished = secondsSince(start);
        sleepFor(0.01);
    }
    return show;
}

Recording Recording::load(const std::filesystem::path& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path.string());
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    const auto frames = static_cast<std::size_t>(sf_readf_float(file, interleaved.data(), info.frames));
    sf_close(file);
    Recording recording;
    recording.rate = info.samplerate;
    // Uses the count actually read, which may be below the header's. Channels are interleaved, so
    // in stereo frame 3 starts at index 6.
    for (std::size_t frame = 0; frame < frames; ++frame)
        recording.samples.push_back(interleaved[frame * static_cast<std::size_t>(info.channels)]);
    return recording;
}

double Recording::level(int frequency, double from, double to) const
{
    const auto first = static_cast<std::size_t>(std::max(0.0, from * rate));
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * rate));
    if (last <= first)
        return 0.0;
    // The recursion resonates at `frequency`, needing just the last two values instead of a full
    // transform.
    const double omega = 2.0 * std::numbers::pi * frequency / rate;
    const double coefficient = 2.0 * std::cos(omega);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        const double current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power
        = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // A sine of amplitude A over N samples has magnitude A * N / 2, hence the factor 2 / N: 0.5
    // over 44100 samples gives 11025, and back to 0.5. Rounding can push the power just below
    // zero, which the clamp keeps from the root.
    return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(last - first);
}

// A steady sine at half scale gives 0.5 / sqrt(2), about 0.354; an empty range gives 0.
double Recording::rms(double from, double to) const
{
    const auto first = static_cast<std::size_t>(std::max(0.0, from * rate));
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * rate));
    if (last <= first)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i)
        sum += double{samples[i]} * samples[i];
    return std::sqrt(sum / static_cast<double>(last - first));
}

double Recording::audibleSeconds(double threshold) const
{
    constexpr double window = 0.001;
    double audible = 0.0;
    // Adds up loud windows wherever they lie, so gaps are left out. A last stretch shorter than a
    // window isn't counted.
    for (double from = 0.0; from + window <= seconds(); from += window) {
        if (rms(from, from + window) > threshold)
            audible += window;
    }
    return audible;
}

double Recording::onset(float threshold) const
{
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > threshold)
            return static_cast<double>(i) / rate;
    }
    return -1.0;
}

} // namespace soundtesting
