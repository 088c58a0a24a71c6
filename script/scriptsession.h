#pragma once

#include "scene/animationtrack.h"
#include "script/animationscript.h"
#include "script/filewatcher.h"
#include "script/scriptedit.h"
#include "script/scriptfile.h"
#include "script/scriptloader.h"
#include "script/scriptread.h"
#include "script/scriptrows.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class SceneObject;

// Where the session's settings come from: called each time the author's files are read (the
// first load, F2, a save of the script), it gives the "Animation" section of one reading of the
// settings file. The show's own edits do not call it: they leave the settings file alone.
using SettingsSource = std::function<AnimationSettings()>;

// The member name the camera's track is made under when the script has none.
inline constexpr const char* CameraName = "Camera";

// The animation script as the show uses it: read with its settings, watched for saves, edited
// by the show itself and undone, and the tracks it gives the camera and the character. A
// script that does not load leaves everything as the last good load set. Saves and F2 are
// read off the frame's thread and swapped in whole when ready, so a large script never stops
// the picture; the show's own edits and the first load are read at once.
class ScriptSession {
public:
    // The settings `settings` gives name the script, below `assetRoot`; the script's members
    // drive the objects below `sceneRoot`.
    ScriptSession(std::string assetRoot, SceneObject& sceneRoot, SettingsSource settings);

    // Reads the settings and the script, all or nothing; false, with one line, when the script
    // does not load. The first load takes the settings either way, so the show still starts at
    // its offset and speed. Each member that names no object of the scene is one line.
    bool load();
    // F2: reads the settings, then the script on the loader's thread. True when a script was
    // swapped in before this returns (a small one is: it waits a moment for it).
    bool reload();
    // Once a frame: starts reading the script when it was saved since it was last read, and
    // swaps in a read that is done. True when a script was swapped in.
    bool update();
    // A script is being read off the frame's thread.
    bool reading() const { return _loader.busy(); }

    // K: `keyframe` (its text, at `ticks`) written into the camera's track, then loaded: true
    // when it was. A script without a camera track gains one, for a "Camera" member, when the
    // scene has an object of that name. False, with one line, when it cannot be.
    bool placeCameraKey(double ticks, const std::string& keyframe);
    // Any edit of the script's text (see scriptedit.h) written, then loaded: true when it was.
    // False, with one line naming `what` was to be done, when it cannot be.
    bool edit(const std::function<ScriptEdit(std::string_view text)>& change, const char* what);
    // Ctrl+Z: the script as it was before the last edit, then loaded: true when it was.
    // False, with one line, when there is nothing to undo or it cannot be written.
    bool undo();
    bool canUndo() const { return _file.canUndo(); }
    // Ctrl+Shift+Z, Ctrl+Y: the last undone edit made again, then loaded.
    bool redo();
    bool canRedo() const { return _file.canRedo(); }

    // The script's text as last loaded or written.
    const std::string& text() const { return _file.text(); }
    // Every track of the loaded script that drives an object, the camera's first.
    const std::vector<ScriptRow>& rows() const { return _rows; }
    const std::string& cameraMember() const { return _cameraMember; }
    // The clips the model a member of the script drives has, by name, for each member with a
    // clip schedule.
    const std::map<std::string, std::vector<std::string>>& clipNames() const { return _clipNames; }

    const AnimationSettings& settings() const { return _settings; }
    float ticksPerSecond() const { return _settings.ticksPerSecond; }
    // The latest time the loaded script names, in seconds.
    float end() const { return _end; }
    const AnimationTrack& cameraTrack() const { return _cameraTrack; }
    // Changes with every script put in place, however it came, and is never the same for two
    // scripts of the run: what is drawn from the tracks need only be made again when it moves on.
    std::uint64_t revision() const { return _revision; }
    const AnimationTrack& characterTrack() const { return _characterTrack; }
    // When the character's clips start, in seconds.
    const std::vector<float>& clipStarts() const { return _clipStarts; }
    // The character's pose at `time`: the rest pose (zero rotation) before his track starts.
    Keyframe characterPose(float time) const;

private:
    // How long reload waits for its read, so a script of an ordinary size is in place at once.
    static constexpr std::chrono::milliseconds Patience{40};

    // The settings and the script file they name: read anew for the author's file, as last
    // read for the show's own edit, which leaves the settings file alone.
    struct Source {
        AnimationSettings settings;
        std::string path;
    };
    void startReading();
    // Where a script comes from: the author's file (the first load, F2, a save) or the show's
    // own edit of it, which changes no member.
    enum class Origin { Outside, OwnEdit };
    Source source(Origin origin);
    // After an edit of the show's own: as load(), naming only members that newly match nothing.
    bool loadEdit();
    bool readNow(Origin origin);
    // Swaps `read` in (all or nothing): true when it loaded.
    bool apply(ScriptRead read, Origin origin);
    bool swapInFinished(std::chrono::milliseconds patience);
    void watch(const std::string& path);
    // One line for each member that names no object; after the show's own edit, only for those
    // that named one before it.
    void reportUnmatched(std::vector<std::string> unmatched, const std::string& path, Origin origin);

    std::string _assetRoot;
    SceneObject& _sceneRoot;
    SettingsSource _readSettings;
    AnimationSettings _settings;
    std::optional<Source> _source;
    bool _loaded = false;
    float _end = 0.0f;
    std::optional<FileWatcher> _watcher;
    ScriptFile _file;
    std::string _cameraMember;
    std::set<std::string> _unmatched;
    std::vector<ScriptRow> _rows;
    std::map<std::string, std::vector<std::string>> _clipNames;
    AnimationTrack _cameraTrack;
    std::uint64_t _revision = 0;
    AnimationTrack _characterTrack;
    std::vector<float> _clipStarts;
    // Declared last: its thread ends before anything it could hand a result to.
    ScriptLoader _loader;
};
