#pragma once

#include "scene/animationtrack.h"

#include <nlohmann/json_fwd.hpp>

#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

class SceneObject;

// The "Animation" section of the settings file.
struct AnimationSettings {
    float speed = 1.0f;
    float timeOffset = 0.0f;
    float ticksPerSecond = 24.0f;
    std::string animationPath = "animation.json";
    // The clock takes its pace from the music heard rather than from the frame time.
    bool followMusic = false;
};

// The fastest speed the clock is set to: the whole show in a few seconds.
inline constexpr float MaximumSpeed = 100.0f;
// The tick rates a script may count in: from whole seconds to hundredths of a millisecond.
inline constexpr float MinimumTicksPerSecond = 1.0f;
inline constexpr float MaximumTicksPerSecond = 100000.0f;

// The settings file's text as read from `settingsPath` (which the lines name). Missing values
// fall back to their defaults. A value that cannot mean what it says is
// reported on one line naming the setting, its value and what is used instead: a speed that
// is not a finite number above 0 (the default) or is above MaximumSpeed (that), a time offset
// that is not a finite number or is negative (0), a tick rate that is not a number from
// MinimumTicksPerSecond to MaximumTicksPerSecond (the default). A number is the whole value:
// "2x" is none. A time offset past the end of the show is the caller's to report.
AnimationSettings animationSettingsIn(const std::string& text, const std::string& settingsPath);
// The whole text of a settings file; empty when there is none, which gives every default.
std::string settingsText(const std::string& settingsPath);

// One clip schedule: clip clipNames[i] plays from startTimes[i] (seconds), over and over when
// loops[i] is set.
struct ClipSchedule {
    std::vector<float> startTimes;
    std::vector<std::string> clipNames;
    std::vector<bool> loops;
};

// The word that, last in a clip entry [ticks, "Clip", "loop"], makes the clip repeat.
inline constexpr const char* LoopWord = "loop";

// What the script says about the objects whose names contain `fragment`.
struct ScriptMember {
    std::string fragment;
    std::optional<AnimationTrack> track;
    std::optional<ClipSchedule> clips;
};

// The quaternion of Euler angles (radians) about x, y and z.
glm::quat quaternionFromEuler(const glm::vec3& angles);

// One keyframe array [ticks, [x, y, z], [degrees x, y, z], scale, move]; its time in seconds goes
// to `time`. The scale may be left out, and so may the move ("linear", "step" or "smooth",
// always the last element).
Keyframe scriptKeyframe(const nlohmann::json& keyframe, float ticksPerSecond, float& time);

// The move a keyframe array names; Unsaid when it names none. Throws on a text that names none
// of the three.
Interpolation scriptInterpolation(const nlohmann::json& keyframe);

// Tells which member names the script is read for; an empty filter takes every member.
using MemberFilter = std::function<bool(const std::string& fragment)>;

// The members whose fragment names an object of the scene below `sceneRoot`.
MemberFilter membersMatching(SceneObject* sceneRoot);
// The same, from the objects' names as they are now: the filter never touches the scene, so
// another thread may use it while the scene is posed.
MemberFilter membersMatchingNames(SceneObject* sceneRoot);

// Parses a whole script, members in name order; members that `matches` turns down are
// passed over unread, so a fault in one of them cannot fail the load. Throws
// nlohmann::json::exception (or std::runtime_error) on text that is not a valid script,
// and on a number beyond a float's range. Keyframes and clip entries out of time order
// are sorted (stably) and reported, one line per member.
std::vector<ScriptMember> parseAnimationScript(std::istream& text, float ticksPerSecond,
                                               const MemberFilter& matches = {});
// The same for a script already parsed as JSON.
std::vector<ScriptMember> parseAnimationScript(const nlohmann::json& script, float ticksPerSecond,
                                               const MemberFilter& matches = {});

// The latest time (seconds) of any keyframe or clip start in the script; 0 for none.
float lastScriptTime(const std::vector<ScriptMember>& members);

// The name of the member whose track drives the camera, as applyAnimationScript routes the
// tracks; empty when none does.
std::string cameraMember(const std::vector<ScriptMember>& members, SceneObject* sceneRoot);
// The same among members that `matches` already chose as naming objects of the scene.
std::string cameraMember(const std::vector<ScriptMember>& members, const MemberFilter& matches);

// Whether a member names the show's character, whose track and clips the particles and the
// timeline's marks follow: any member whose name holds "Orlo".
bool isCharacterMember(const std::string& member);

// The tracks that drive the character (isCharacterMember's) and the camera (otherwise a
// "Camera" member's) among the members `matches` takes; empty where the script has none.
struct RoutedTracks {
    std::optional<AnimationTrack> character;
    std::optional<AnimationTrack> camera;
};
RoutedTracks routeTracks(const std::vector<ScriptMember>& members, const MemberFilter& matches);

// Where the script's tracks go: every member's track and clips to the object it names
// (clips to everything below it too). The members are handed over, not copied.
void applyAnimationScript(std::vector<ScriptMember> members, SceneObject* sceneRoot);
// The same, and the tracks routeTracks gives to the character and the camera.
void applyAnimationScript(const std::vector<ScriptMember>& members, SceneObject* sceneRoot,
                          AnimationTrack& characterTrack, AnimationTrack& cameraTrack);
