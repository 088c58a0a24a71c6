#include "app/newshow.h"

#include "app/temposearch.h"
#include "log/log.h"
#include "sound/decoder.h"
#include "time/tempofinder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Half the ground's side, in metres: the camera's view is a little wider than the ground.
constexpr int GroundHalf = 20;
constexpr int TicksPerSecond = 24;

struct Track {
    fs::path source;
    // Below the show's folder.
    std::string file;
    double length = 0.0;
    std::optional<Tempo> tempo;
};

// Refused with one line, naming the folder and why.
bool refuse(const fs::path& folder, const std::string& why)
{
    Log::error() << "Cannot make a new show in " << folder.string() << ": " << why << ".";
    return false;
}

bool write(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

std::string groundObj()
{
    std::ostringstream obj;
    const int h = GroundHalf;
    obj << "# A starter ground, written by quillmoor --new; replace it with your own models.\n"
        << "mtllib Ground.mtl_\n"
        << "v " << -h << " 0 " << -h << "\nv " << h << " 0 " << -h << "\nv " << h << " 0 " << h << "\nv " << -h << " 0 "
        << h
        << "\n"
        // A marker at the ground's middle, so the picture shows which way is which.
        << "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nv -1 2 -1\nv 1 2 -1\nv 1 2 1\nv -1 2 1\n"
        // The camera's stand-in: a speck at its own origin, carried by the camera's keys.
        << "v 0 0 0\nv 0.01 0 0\nv 0 0.01 0\n"
        << "vn 0 1 0\nvn 0 -1 0\nvn 1 0 0\nvn -1 0 0\nvn 0 0 1\nvn 0 0 -1\n"
        << "o Ground\nusemtl Grass\nf 1//1 4//1 3//1 2//1\n"
        << "o Marker\nusemtl Stone\n"
        << "f 9//1 12//1 11//1 10//1\n"
        << "f 5//6 9//6 10//6 6//6\nf 6//3 10//3 11//3 7//3\nf 7//5 11//5 12//5 8//5\nf 8//4 12//4 9//4 5//4\n"
        << "o Camera\nusemtl Stone\nf 13//5 14//5 15//5\n";
    return obj.str();
}

std::string groundMtl()
{
    return "# The starter ground's colours, written by quillmoor --new.\n"
           "newmtl Grass\nKd 0.35 0.5 0.25\nKs 0.05 0.05 0.05\n\n"
           "newmtl Stone\nKd 0.6 0.58 0.55\nKs 0.1 0.1 0.1\n";
}

std::string number(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// Two keys framing the ground from above a corner, the second a little closer and turned.
std::string script(double length)
{
    const auto ticks = static_cast<long long>(std::llround(length * TicksPerSecond));
    return "{\n"
           "  \"Camera\": {\n"
           "    \"ObjectAnimation\": [\n"
           "      [0.0, [-26.0, 38.0, 31.0], [40.0, 143.0, 0.0], 60.0, \"smooth\"],\n"
           "      ["
           + std::to_string(ticks)
           + ".0, [-20.0, 36.0, 35.0], [38.0, 150.0, 0.0], 45.0, \"smooth\"]\n"
             "    ]\n"
             "  }\n"
             "}\n";
}

std::string trackSection(const char* section, const Track* track)
{
    std::string text = std::string("[") + section + "]\n";
    if (track == nullptr) {
        return text + "file =\n";
    }
    text += "file = " + track->file + "\n";
    if (track->tempo) {
        for (const auto& [key, value] : TempoSearch::values(*track->tempo)) {
            text += key + " = " + value + "\n";
        }
    }
    return text;
}

std::string settings(const std::vector<Track>& tracks, double length)
{
    std::string text = "; Quillmoor settings, written by quillmoor --new.\n"
                       "[WindowParams]\nwidth = 1600\nheight = 900\nfullscreen = false\nsamples = 4\n\n"
                       "[Animation]\nspeed = 1\ntimeOffset = 0\nticksPerSecond = 24\n"
                       "animationPath = animation.json\nfollowMusic = true\n\n"
                       "; The music, below this folder, and its beat grid: beats a minute, beats a bar and where\n"
                       "; in the file the first bar's first beat falls (seconds). Found from the sound: correct\n"
                       "; them here; a track without beatsPerMinute has its beat looked for when the show starts.\n";
    text += trackSection("FirstTrack", tracks.empty() ? nullptr : &tracks[0]) + "\n";
    text += trackSection("SecondTrack", tracks.size() < 2 ? nullptr : &tracks[1]) + "\n";
    text += "; When the show ends (seconds).";
    if (tracks.size() == 2) {
        // The first track plays once, then the finale at once.
        const std::string first = number(tracks[0].length);
        text += " The first track plays once, then the second.\n[Timeline]\nfadeStart = " + first
                + "\nfadeEnd = " + first + "\nfinaleStart = " + first + "\n";
    } else {
        text += "\n[Timeline]\n";
    }
    return text + "end = " + number(length) + "\n";
}

// Checks and measures the music before anything is written.
std::optional<std::vector<Track>> readMusic(const fs::path& folder, const std::vector<std::string>& music)
{
    std::vector<Track> tracks;
    for (const std::string& file : music) {
        std::string whyNot;
        const auto decoder = Decoder::open(file, whyNot);
        if (!decoder) {
            refuse(folder, "the music " + file + " cannot be used: " + whyNot);
            return std::nullopt;
        }
        Track track;
        track.source = file;
        track.file = "music/" + track.source.filename().string();
        // Whole milliseconds, never past the file's end, so the show stops before a loop.
        track.length = std::floor(static_cast<double>(decoder->frames()) / decoder->sampleRate() * 1000.0) / 1000.0;
        if (!tracks.empty() && tracks.back().file == track.file) {
            refuse(folder, "the two music files are both named " + track.source.filename().string());
            return std::nullopt;
        }
        track.tempo = TempoFinder::find(file, whyNot);
        if (track.tempo) {
            Log::info() << TempoSearch::describe(file, *track.tempo) << ".";
        } else {
            Log::warning() << "No beat grid for " << file << ": " << whyNot
                           << "; give its beatsPerMinute in settings.ini.";
        }
        tracks.push_back(std::move(track));
    }
    return tracks;
}

bool emptyOrMissing(const fs::path& folder)
{
    std::error_code error;
    return !fs::exists(folder, error) || (fs::is_directory(folder, error) && fs::is_empty(folder, error));
}

// The show lasts as long as its music, or a while without it.
double showLength(const std::vector<Track>& tracks)
{
    if (tracks.empty()) {
        return NewShow::SilentLength;
    }
    double length = 0.0;
    for (const Track& track : tracks) {
        length += track.length;
    }
    return length;
}

// Writes the new show's files into `folder`: nothing, or why not.
std::optional<std::string> fill(const fs::path& folder, const std::vector<Track>& tracks, double length)
{
    std::error_code error;
    fs::create_directory(folder / "objects", error);
    fs::create_directory(folder / "music", error);
    for (const Track& track : tracks) {
        if (!fs::copy_file(track.source, folder / track.file, error)) {
            return "cannot copy " + track.source.string() + " (" + error.message() + ")";
        }
    }
    // The material library ends in "_", as the shipped show's do, so that the scene folder does
    // not read it as a model: an empty object named Ground would take the ground's member name.
    const bool written = write(folder / "objects" / "Ground.obj", groundObj())
                         && write(folder / "objects" / "Ground.mtl_", groundMtl())
                         && write(folder / "animation.json", script(length))
                         && write(folder / "settings.ini", settings(tracks, length));
    if (!written) {
        return "cannot write into " + folder.string();
    }
    return std::nullopt;
}

} // namespace

bool NewShow::make(const std::string& folderName, const std::vector<std::string>& music)
{
    const fs::path folder = fs::absolute(fs::path(folderName)).lexically_normal();
    const fs::path name = folder.has_filename() ? folder : folder.parent_path();
    const fs::path parent = name.parent_path();
    std::error_code error;
    if (music.size() > 2) {
        return refuse(name, "a show has at most two tracks, not " + std::to_string(music.size()));
    }
    if (!emptyOrMissing(name)) {
        return refuse(name, fs::is_directory(name, error) ? "it exists and is not empty" : "it exists and is a file");
    }
    if (!fs::is_directory(parent, error)) {
        return refuse(name, "its folder " + parent.string() + " does not exist");
    }
    const auto tracks = readMusic(name, music);
    if (!tracks) {
        return false;
    }
    // Built beside its place and renamed into it: a refusal or a crash leaves no half a show.
    const fs::path building = parent / ("." + name.filename().string() + ".new-" + std::to_string(getpid()));
    if (!fs::create_directory(building, error)) {
        return refuse(name, "cannot write into " + parent.string() + " (" + error.message() + ")");
    }
    const auto fail = [&](const std::string& why) {
        fs::remove_all(building, error);
        return refuse(name, why);
    };
    const double length = showLength(*tracks);
    if (const std::optional<std::string> whyNot = fill(building, *tracks, length)) {
        return fail(*whyNot);
    }
    fs::rename(building, name, error);
    if (error) {
        return fail("cannot move it into place (" + error.message() + ")");
    }
    std::string copied;
    for (const Track& track : *tracks) {
        copied += ", " + track.file;
    }
    Log::info() << "Made a new show of " << length << " s in " << name.string()
                << ": settings.ini, animation.json, objects/Ground.obj, objects/Ground.mtl_" << copied << ".";
    Log::info() << "Open it with: quillmoor " << folderName;
    return true;
}
