/*
 * Turns the settings text and the JSON script into checked settings and tracks, then hands the
 * tracks to the scene's objects. parseAnimationScript walks the members and parseMember splits
 * each into a keyframe track and a clip schedule, whose parallel lists must stay aligned when they
 * are sorted. Ticks become seconds once, while parsing; everything later works in seconds. A bad
 * number in the settings is logged and replaced, whereas a bad value in the script throws, so a
 * failed load gives no partial list.
 */
#include "script/animationscript.h"

#include "engine/numbertext.h"
#include "log/log.h"
#include "scene/sceneobject.h"

#include <INIReader.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

using nlohmann::json;

namespace {

constexpr float DegreesToRadians = 0.017453292f;

// A value of the script that the show cannot use, although the JSON library takes it.
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// JSON numbers are doubles; one beyond a float's range (1e39) would become an infinity
// and blank the picture, so it fails the load like a value of the wrong kind.
float number(const json& value)
{
    // A text or an array throws the library's own type error here, which leaves only the range to
    // test.
    const float result = value.get<float>();
    if (!std::isfinite(result)) {
        throw ValueError(value.dump() + " is beyond the range of a float");
    }
    return result;
}

// A text as the last of more than three elements names the key's move on.
bool endsWithMove(const json& keyframe)
{
    // The size test comes first because a key of three elements has no move, and back() needs an
    // element to look at.
    return keyframe.size() >= 4 && keyframe.back().is_string();
}

// A missing scale, null, [] or {} all mean 1.
float scaleOf(const json& keyframe)
{
    // In [t, p, r, "step"] the fourth element is the move, so the scale is 1; in [t, p, r, 2,
    // "step"] it is the scale, 2.
    if (keyframe.size() < 4 || (keyframe.size() == 4 && endsWithMove(keyframe))) {
        return 1.0f;
    }
    const json& scale = keyframe.at(3);
    if (scale.is_null() || ((scale.is_array() || scale.is_object()) && scale.empty())) {
        return 1.0f;
    }
    // Anything else that is no number, such as a non-empty array, makes number() throw and fails
    // the load.
    return number(scale);
}

// Equal neighbours count as ascending, so keys that share a time cause no warning.
bool ascending(const std::vector<float>& times)
{
    return std::is_sorted(times.begin(), times.end());
}

// Stable order of `times`, so entries that share a time keep their file order.
std::vector<std::size_t> timeOrder(const std::vector<float>& times)
{
    // Positions are sorted instead of the times, so that one order can be applied to several
    // lists: times {2, 0, 1} give {1, 2, 0}.
    std::vector<std::size_t> order(times.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    return order;
}

// Element k of the result is values[order[k]], so each index must lie within values: {a, b, c}
// taken in order {1, 2, 0} becomes {b, c, a}.
template <typename T>
std::vector<T> reordered(const std::vector<T>& values, const std::vector<std::size_t>& order)
{
    std::vector<T> result;
    result.reserve(values.size());
    for (std::size_t i : order) {
        result.push_back(values[i]);
    }
    return result;
}

// Puts entries given out of time order into order (stably) and says so, once per list;
// gives the order taken when it sorted, for lists that go with them.
template <typename T>
std::optional<std::vector<std::size_t>> sortByTime(const std::string& fragment, const char* what,
                                                   std::vector<float>& times, std::vector<T>& values)
{
    if (ascending(times)) {
        return std::nullopt;
    }
    Log::warning() << what << " of \"" << fragment
                   << "\" in the animation script are out of time order; they are sorted by time.";
    // The order refers to the old positions, so it is worked out before either list is rearranged.
    auto order = timeOrder(times);
    values = reordered(values, order);
    times = reordered(times, order);
    return order;
}

// An element past the scale that is no word, where a move belongs, is a move the author
// meant and the show cannot tell: said once a track, for its first such key.
void reportNoMoveWord(const std::string& fragment, const json& keyframes)
{
    for (const json& keyframe : keyframes) {
        // Five elements are needed: with four, a last element that is no text is the scale, and
        // the key is complete.
        if (keyframe.size() >= 5 && !keyframe.back().is_string()) {
            Log::warning() << "the keyframe at " << keyframe.at(0).dump() << " ticks of \"" << fragment
                           << "\" ends with " << keyframe.back().dump()
                           << " where its move (\"linear\", \"step\" or \"smooth\") goes; it moves as its track does.";
            return;
        }
    }
}

// Fills keys, times and moves side by side, one entry per keyframe in file order, and then brings
// all three into time order.
AnimationTrack parseTrack(const std::string& fragment, const json& keyframes, float ticksPerSecond)
{
    AnimationTrack track;
    bool saysMove = false;
    for (const json& keyframe : keyframes) {
        float time = 0.0f;
        track.keys.push_back(scriptKeyframe(keyframe, ticksPerSecond, time));
        track.times.push_back(time);
        track.moves.push_back(scriptInterpolation(keyframe));
        saysMove = saysMove || track.moves.back() != Interpolation::Unsaid;
    }
    // Every key has been parsed by now, so the time that the warning quotes is known to be there.
    reportNoMoveWord(fragment, keyframes);
    // The moves are either empty or as many as the keys: one "step" among ten keys keeps ten
    // entries, nine of them Unsaid.
    if (!saysMove) {
        track.moves.clear();
    }
    // sortByTime rearranges only one list along with the times, so the moves follow by the order
    // it returns; left alone they would belong to the wrong keys.
    const auto order = sortByTime(fragment, "keyframes", track.times, track.keys);
    if (order && !track.moves.empty()) {
        track.moves = reordered(track.moves, *order);
    }
    return track;
}

ClipSchedule parseClips(const std::string& fragment, const json& entries, float ticksPerSecond)
{
    ClipSchedule clips;
    bool saidExtra = false;
    for (const json& entry : entries) {
        clips.startTimes.push_back(number(entry.at(0)) / ticksPerSecond);
        clips.clipNames.push_back(entry.at(1).get<std::string>());
        // Exactly three elements are needed: [48, "Walk", "loop"] repeats from second 2 at 24
        // ticks per second, while a fourth element stops it from repeating. A third element that
        // is no text compares unequal instead of throwing.
        const bool loops = entry.size() == 3 && entry.at(2) == LoopWord;
        clips.loops.push_back(loops);
        // A clip plays from its start to the next: a move or anything else after it means nothing.
        if (entry.size() > 2 && !loops && !saidExtra) {
            Log::warning() << "the clip entry at " << entry.at(0).dump() << " ticks of \"" << fragment << "\" has "
                           << entry.at(2).dump() << " after its clip; a clip entry is a time, a clip and \"" << LoopWord
                           << "\" when it repeats, the rest is left unread.";
            saidExtra = true;
        }
    }
    const auto order = sortByTime(fragment, "clip entries", clips.startTimes, clips.clipNames);
    // The loop flags go with their clips; without this a sorted schedule would repeat the wrong
    // ones.
    if (order) {
        clips.loops = reordered(clips.loops, *order);
    }
    return clips;
}

// An explicit null counts as missing. The pointer leads into the object given, so it must not
// outlive that object.
const json* member(const json& object, const char* name)
{
    const auto found = object.find(name);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

ScriptMember parseMember(const std::string& fragment, const json& value, float ticksPerSecond)
{
    ScriptMember result{fragment, std::nullopt, std::nullopt};
    // A null member still gets an entry, with neither track nor clips.
    if (value.is_null()) {
        return result;
    }
    // Looking up a key in a value that is no object finds nothing, so without this test a member
    // such as 5 would pass silently as an empty one.
    if (!value.is_object()) {
        throw std::runtime_error("member \"" + fragment + "\" must be an object, but is " + value.type_name());
    }
    // An empty keyframe list still sets the track, to one without keys, so having a track does not
    // mean having a time.
    if (const json* keyframes = member(value, "ObjectAnimation")) {
        result.track = parseTrack(fragment, *keyframes, ticksPerSecond);
    }
    if (const json* clips = member(value, "RiggedAnimation")) {
        result.clips = parseClips(fragment, *clips, ticksPerSecond);
    }
    return result;
}

// The value as a float; nothing when it is not wholly a finite number a float can hold ("2x",
// "nan", "inf", 1e300): such a speed or offset would stall the clock or run away with it.
std::optional<float> finiteSetting(const INIReader& reader, const char* name, float fallback)
{
    // An absent setting gives the fallback, which leaves "nothing" to mean present but unusable.
    if (!reader.HasValue("Animation", name)) {
        return fallback;
    }
    const std::optional<double> value = finiteNumber(firstValue(reader.Get("Animation", name, "")));
    // The bound is tested on the double, since converting one beyond a float's range is undefined;
    // written as a negation, the test turns down NaN too.
    if (!value || !(std::abs(*value) <= std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    return static_cast<float>(*value);
}

// One line for a setting that cannot mean what it says: the setting, its value as written,
// why, and what is used instead.
void reportSetting(const std::string& path, const char* name, const INIReader& reader, const char* why, float instead)
{
    Log::error() << name << " = " << firstValue(reader.Get("Animation", name, "")) << " in " << path << " " << why
                 << "; using " << instead << ".";
}

} // namespace

std::string settingsText(const std::string& settingsPath)
{
    // A file that does not open gives a stream that is at its end at once, so the text comes out
    // empty without a separate check.
    std::ifstream file(settingsPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

AnimationSettings animationSettingsIn(const std::string& text, const std::string& settingsPath)
{
    const INIReader reader(text.data(), text.size());
    // Starts from the defaults; a number replaces its default only after passing its checks.
    AnimationSettings settings;
    if (reader.HasValue("Animation", "speed")) {
        const std::optional<float> speed = finiteSetting(reader, "speed", settings.speed);
        if (!speed) {
            reportSetting(settingsPath, "speed", reader, "is not a finite number", settings.speed);
        } else if (!(*speed > 0.0f)) {
            reportSetting(settingsPath, "speed", reader, "must be above 0", settings.speed);
        } else if (*speed > MaximumSpeed) {
            reportSetting(settingsPath, "speed", reader, "is more than the clock can follow", MaximumSpeed);
            // This case takes the limit rather than the default: 250 becomes 100, whereas 0 or -3
            // leaves the speed at 1.
            settings.speed = MaximumSpeed;
        } else {
            settings.speed = *speed;
        }
    }
    if (reader.HasValue("Animation", "timeOffset")) {
        const std::optional<float> offset = finiteSetting(reader, "timeOffset", settings.timeOffset);
        if (!offset) {
            reportSetting(settingsPath, "timeOffset", reader, "is not a finite number", settings.timeOffset);
        } else if (*offset < 0.0f) {
            reportSetting(settingsPath, "timeOffset", reader, "must not be negative", settings.timeOffset);
        } else {
            settings.timeOffset = *offset;
        }
    }
    // No test for presence is needed: an absent setting comes back as the default 24, which is in
    // range. The lower limit also keeps 0 out, as the script's times are divided by this value.
    const std::optional<float> ticks = finiteSetting(reader, "ticksPerSecond", settings.ticksPerSecond);
    if (ticks && *ticks >= MinimumTicksPerSecond && *ticks <= MaximumTicksPerSecond) {
        settings.ticksPerSecond = *ticks;
    } else {
        reportSetting(settingsPath, "ticksPerSecond", reader, "is not a number from 1 to 100000",
                      settings.ticksPerSecond);
    }
    settings.animationPath = reader.Get("Animation", "animationPath", settings.animationPath);
    settings.followMusic = reader.GetBoolean("Animation", "followMusic", settings.followMusic);
    return settings;
}

// Looks only at the last entry of each list, which is the latest because parsing sorted them;
// lists put together by other means must be in time order too. Times below 0 never lower the
// result.
float lastScriptTime(const std::vector<ScriptMember>& members)
{
    float last = 0.0f;
    for (const ScriptMember& member : members) {
        if (member.track && !member.track->times.empty()) {
            last = std::max(last, member.track->times.back());
        }
        if (member.clips && !member.clips->startTimes.empty()) {
            last = std::max(last, member.clips->startTimes.back());
        }
    }
    return last;
}

// Combines the three half-angle rotations so that x is applied first, then y, then z. For a
// quarter turn about z alone, cz and sz are both about 0.707, which gives w = z = 0.707 and x = y
// = 0.
glm::quat quaternionFromEuler(const glm::vec3& angles)
{
    const float cx = std::cos(angles.x * 0.5f), sx = std::sin(angles.x * 0.5f);
    const float cy = std::cos(angles.y * 0.5f), sy = std::sin(angles.y * 0.5f);
    const float cz = std::cos(angles.z * 0.5f), sz = std::sin(angles.z * 0.5f);
    glm::quat q;
    q.w = cx * cy * cz + sx * sy * sz;
    q.x = sx * cy * cz - cx * sy * sz;
    q.y = cx * sy * cz + sx * cy * sz;
    q.z = cx * cy * sz - sx * sy * cz;
    return q;
}

Keyframe scriptKeyframe(const json& keyframe, float ticksPerSecond, float& time)
{
    // 48 ticks at 24 per second give 2 seconds. Each at() throws when its element is missing, so a
    // short key fails the load instead of being read past its end.
    time = number(keyframe.at(0)) / ticksPerSecond;
    const json& position = keyframe.at(1);
    const json& rotation = keyframe.at(2);
    Keyframe key;
    key.position = {number(position.at(0)), number(position.at(1)), number(position.at(2))};
    // The angles stay in the key beside the quaternion, which cannot hold whole turns: 720 degrees
    // gives the same quaternion as 0.
    key.angles = glm::vec3(number(rotation.at(0)), number(rotation.at(1)), number(rotation.at(2))) * DegreesToRadians;
    key.rotation = quaternionFromEuler(key.angles);
    key.scale = scaleOf(keyframe);
    return key;
}

Interpolation scriptInterpolation(const json& keyframe)
{
    if (!endsWithMove(keyframe)) {
        return Interpolation::Unsaid;
    }
    // get_ref requires a text, which endsWithMove has just established.
    const auto& name = keyframe.back().get_ref<const std::string&>();
    const std::optional<Interpolation> kind = interpolationNamed(name);
    if (!kind) {
        // Thrown as a ValueError so that parseAnimationScript can put the member's name in front.
        throw ValueError("a keyframe's move is \"" + name + "\", not \"linear\", \"step\" or \"smooth\"");
    }
    return *kind;
}

MemberFilter membersMatching(SceneObject* sceneRoot)
{
    // Keeps the bare pointer and searches the scene at each call, so the scene must outlive the
    // filter.
    return [sceneRoot](const std::string& fragment) { return SceneObject::findByName(sceneRoot, fragment) != nullptr; };
}

MemberFilter membersMatchingNames(SceneObject* sceneRoot)
{
    std::vector<std::string> names;
    // A null root leaves the list empty, and the filter then turns down every member.
    if (sceneRoot != nullptr) {
        sceneRoot->traverse([&names](SceneObject* object) { names.push_back(object->_name); });
    }
    return [names = std::move(names)](const std::string& fragment) {
        return std::any_of(names.begin(), names.end(),
                           [&fragment](const std::string& name) { return name.find(fragment) != std::string::npos; });
    };
}

std::vector<ScriptMember> parseAnimationScript(std::istream& text, float ticksPerSecond, const MemberFilter& matches)
{
    // Faulty JSON syntax throws here, before members are told apart, so that error names no
    // member.
    return parseAnimationScript(json::parse(text), ticksPerSecond, matches);
}

std::vector<ScriptMember> parseAnimationScript(const json& script, float ticksPerSecond, const MemberFilter& matches)
{
    std::vector<ScriptMember> members;
    // An empty array passes as a script without members; a filled one is an error.
    if (script.is_null() || (script.is_array() && script.empty())) {
        return members;
    }
    if (!script.is_object()) {
        throw std::runtime_error(std::string("the script must be an object, but is ") + script.type_name());
    }
    for (const auto& [fragment, value] : script.items()) {
        if (matches && !matches(fragment)) {
            continue;
        }
        // Errors from the library and ValueErrors gain the member's name here. The one parseMember
        // throws for a member that is no object names it already and passes through as it is.
        try {
            members.push_back(parseMember(fragment, value, ticksPerSecond));
        } catch (const json::exception& error) {
            throw std::runtime_error("member \"" + fragment + "\": " + error.what());
        } catch (const ValueError& error) {
            throw std::runtime_error("member \"" + fragment + "\": " + error.what());
        }
    }
    return members;
}

bool isCharacterMember(const std::string& member)
{
    return member.find("Orlo") != std::string::npos;
}

std::string cameraMember(const std::vector<ScriptMember>& members, SceneObject* sceneRoot)
{
    return cameraMember(members, membersMatching(sceneRoot));
}

// Applies the same tests as routeTracks and must change along with it. The last match wins: with
// tracks for Camera01 and Camera02 the answer is Camera02.
std::string cameraMember(const std::vector<ScriptMember>& members, const MemberFilter& matches)
{
    std::string found;
    for (const ScriptMember& entry : members) {
        if (entry.track && !isCharacterMember(entry.fragment) && entry.fragment.find("Camera") != std::string::npos
            && (!matches || matches(entry.fragment))) {
            found = entry.fragment;
        }
    }
    return found;
}

RoutedTracks routeTracks(const std::vector<ScriptMember>& members, const MemberFilter& matches)
{
    RoutedTracks routed;
    for (const ScriptMember& entry : members) {
        if (!entry.track || (matches && !matches(entry.fragment))) {
            continue;
        }
        // The character is tested first, so a member named OrloCamera drives the character and not
        // the camera. Later members replace earlier ones.
        if (isCharacterMember(entry.fragment)) {
            routed.character = *entry.track;
        } else if (entry.fragment.find("Camera") != std::string::npos) {
            routed.camera = *entry.track;
        }
    }
    return routed;
}

void applyAnimationScript(std::vector<ScriptMember> members, SceneObject* sceneRoot)
{
    for (ScriptMember& entry : members) {
        SceneObject* object = SceneObject::findByName(sceneRoot, entry.fragment);
        if (object == nullptr) {
            continue;
        }
        if (entry.track) {
            object->setAnimation(std::move(*entry.track));
        }
        if (entry.clips) {
            // The track goes to the found object alone and can be moved out, but the clip lists
            // are given to each node visited and so must stay intact.
            object->traverse([&](SceneObject* node) {
                node->setClips(entry.clips->startTimes, entry.clips->clipNames, entry.clips->loops);
            });
        }
    }
}

void applyAnimationScript(const std::vector<ScriptMember>& members, SceneObject* sceneRoot,
                          AnimationTrack& characterTrack, AnimationTrack& cameraTrack)
{
    // A track the script lacks leaves the caller's own as it was.
    RoutedTracks routed = routeTracks(members, membersMatching(sceneRoot));
    if (routed.character) {
        characterTrack = std::move(*routed.character);
    }
    if (routed.camera) {
        cameraTrack = std::move(*routed.camera);
    }
    // The members are const here, so the other overload receives a copy to move from; a routed
    // track thus reaches both its object and the caller.
    applyAnimationScript(members, sceneRoot);
}
