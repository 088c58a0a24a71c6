#pragma once

#include "app/windowsettings.h"
#include "script/animationscript.h"
#include "time/beatgrid.h"
#include "time/musicplan.h"

#include <cstdint>
#include <string>

// The show's settings file, read by this one reader: its text read once per reading, and each
// part of the show takes what it needs from that reading, so a bad value is said once for it.
// The start-up reading takes every part; the window is open and the music playing after it, so
// a reading while the show plays (F2, a save of the script, a tempo found) takes only what the
// show follows as it plays.
class ShowSettings {
public:
    // The start-up reading of the file at `path`: every part.
    explicit ShowSettings(std::string path);

    // Reads the file again for the animation settings and the tracks' tempos; the window and
    // the music stay as the show started with them.
    void readAgain();
    // Reads the file again for the tracks' tempos alone: after the tempo search wrote one.
    void readTempos();

    const std::string& path() const { return _path; }
    // Changes with each reading: what follows from the settings is worked out again (and a bad
    // value said again) only when it moves on.
    std::uint64_t reading() const { return _reading; }
    const WindowSettings& window() const { return _window; }
    const MusicPlan& music() const { return _music; }
    const AnimationSettings& animation() const { return _animation; }
    const MusicTempos& tempos() const { return _tempos; }
    // Whether `section` gives a beatsPerMinute at all, usable or not: a track without one has
    // its beat looked for.
    bool namesTempo(const std::string& section) const;

    // The scale [Models] gives the model file `file` brought in from models/, as written ("1"
    // where none is given): checked where it is used, as a model is converted.
    std::string modelScale(const std::string& file) const { return modelScaleIn(_text, file); }
    static std::string modelScaleIn(const std::string& text, const std::string& file);
    static constexpr const char* ModelsSection = "Models";

private:
    std::string _path;
    std::string _text;
    std::uint64_t _reading = 1;
    WindowSettings _window;
    MusicPlan _music;
    AnimationSettings _animation;
    MusicTempos _tempos;
};
