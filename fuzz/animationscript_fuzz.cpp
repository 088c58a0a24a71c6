// Feeds arbitrary text to the animation script parser and routes whatever it accepts into a
// small scene (plain objects, a camera, a rigged character with clips), then poses the scene
// and samples the routed tracks, as the show's load and frame update would.
#include "log/log.h"
#include "scene/armatureobject.h"
#include "scene/sceneobject.h"
#include "script/animationscript.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

Keyframe keyAt(float x)
{
    Keyframe key;
    key.position = {x, 0.0f, 0.0f};
    return key;
}

AnimationTrack clipTrack()
{
    return AnimationTrack{{0.0f, 0.5f, 1.0f}, {keyAt(0.0f), keyAt(1.0f), keyAt(2.0f)}};
}

struct FuzzScene {
    std::unique_ptr<SceneObject> root = std::make_unique<SceneObject>("Scene", glm::mat4(1.0f), nullptr);

    FuzzScene()
    {
        new SceneObject("Camera", glm::mat4(1.0f), root.get());
        auto* cart = new SceneObject("Cart", glm::mat4(1.0f), root.get());
        cart->createChild("Wheel", glm::mat4(1.0f), cart);
        auto* orlo = new ArmatureObject("Orlo_Rig", glm::mat4(1.0f), root.get());
        SceneObject* body = orlo->createChild("Body", glm::mat4(1.0f), orlo);
        body->createChild("Head", glm::mat4(1.0f), body);
        orlo->traverse([](SceneObject* node) {
            auto* armature = static_cast<ArmatureObject*>(node);
            armature->_animations["Walk"] = clipTrack();
            armature->_animations["Idle"] = AnimationTrack{{0.0f}, {keyAt(3.0f)}};
        });
    }
};

template <typename T>
bool sortedPairs(const std::vector<float>& times, const std::vector<T>& values)
{
    return std::is_sorted(times.begin(), times.end()) && times.size() == values.size();
}

bool finite(const Keyframe& key)
{
    const std::array<float, 11> values{key.position.x, key.position.y, key.position.z, key.angles.x,
                                       key.angles.y,   key.angles.z,   key.rotation.x, key.rotation.y,
                                       key.rotation.z, key.rotation.w, key.scale};
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

bool finiteTimes(const std::vector<float>& times)
{
    return std::all_of(times.begin(), times.end(), [](float t) { return std::isfinite(t); });
}

// Sampling searches the times, so whatever order the script has, a member comes out sorted;
// and a value no float holds would blank the picture, so every accepted one is finite.
bool wellFormed(const ScriptMember& member)
{
    return (!member.track
            || (sortedPairs(member.track->times, member.track->keys) && finiteTimes(member.track->times)
                && std::all_of(member.track->keys.begin(), member.track->keys.end(), finite)))
           && (!member.clips
               || (sortedPairs(member.clips->startTimes, member.clips->clipNames)
                   && member.clips->loops.size() == member.clips->startTimes.size()
                   && finiteTimes(member.clips->startTimes)));
}

constexpr std::array<float, 7> sampleTimes{-1.0f, 0.0f, 0.25f, 1.0f, 2.5f, 7.0f, 1000.0f};

void pose(SceneObject* root, const AnimationTrack& character, const AnimationTrack& camera, float t)
{
    root->traverse([t](SceneObject* node) { node->updateAnimation(t); });
    character.sample(t, true);
    camera.sample(t, false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Out-of-order warnings would flood the fuzzer's own log.
    Log::setSink([](Log::Level, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    FuzzScene scene;
    std::vector<ScriptMember> members;
    try {
        members = parseAnimationScript(text, 24.0f, membersMatching(scene.root.get()));
    } catch (const std::exception&) {
        return 0;
    }

    for (const ScriptMember& member : members) {
        if (!wellFormed(member)) {
            std::fprintf(stderr,
                         "member \"%s\" came out unsorted, with unpaired entries or with values no float holds\n",
                         member.fragment.c_str());
            std::abort();
        }
    }

    AnimationTrack character;
    AnimationTrack camera;
    applyAnimationScript(members, scene.root.get(), character, camera);
    for (const float t : sampleTimes) {
        pose(scene.root.get(), character, camera, t);
    }
    // Exactly on and between the keys of the routed tracks.
    for (const AnimationTrack* track : {&character, &camera}) {
        for (std::size_t i = 0; i < track->times.size() && i < 16; ++i) {
            pose(scene.root.get(), character, camera, track->times[i]);
            pose(scene.root.get(), character, camera, track->times[i] + 0.01f);
        }
    }
    return 0;
}
