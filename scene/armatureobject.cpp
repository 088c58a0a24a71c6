/*
 * Plays scheduled clips on a skeleton node and turns its world pose into a skinning matrix.
 * setClips stores the schedule, updateAnimation picks the clip under way and sets the local
 * transform from its track, and writeBoneMatrix builds on the world transform. With no clip
 * started yet, no track of its name or no key in it, the pose stays as it was.
 */
#include "scene/armatureobject.h"

#include "log/check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

ArmatureObject::ArmatureObject(std::string name, const glm::mat4& localTransform, SceneObject* parent)
    : SceneObject(std::move(name), localTransform, parent)
{
}

void ArmatureObject::updateAnimation(float time)
{
    // Only start times that have a name count, so a short names list is never overrun.
    const auto scheduled = std::min(_clipStartTimes.size(), _clipNames.size());
    const auto first = _clipStartTimes.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(scheduled);
    if (first == last || time < *first) {
        return;
    }
    // The last start at or before `time` wins, so of equal starts the later entry plays. With
    // starts 0, 4 and 10, time 7 gives index 1 and a local time of 3.
    const auto clip = std::prev(std::upper_bound(first, last, time));
    const auto index = static_cast<std::size_t>(std::distance(first, clip));
    const auto track = _animations.find(_clipNames[index]);
    if (track == _animations.end()) {
        return;
    }
    float local = time - *clip;
    // A clip of one key (or none) has no length to repeat.
    const float length = track->second.times.empty() ? 0.0f : track->second.times.back();
    if (index < _clipLoops.size() && _clipLoops[index] && length > 0.0f) {
        // With the last key at 2 s, local time 3 becomes 1; exactly 2 becomes 0, so the loop point
        // shows the start.
        local = std::fmod(local, length);
    }
    if (const std::optional<glm::mat4> pose = track->second.sampleMatrix(local)) {
        setLocalTransform(*pose);
    }
}

bool ArmatureObject::animated() const
{
    return std::min(_clipStartTimes.size(), _clipNames.size()) > 0;
}

SceneObject* ArmatureObject::createChild(std::string name, const glm::mat4& localTransform, SceneObject* parent)
{
    QM_CHECK(parent != nullptr, "ArmatureObject: a created child needs a parent to own it");
    return new ArmatureObject(std::move(name), localTransform, parent);
}

void ArmatureObject::writeBoneMatrix(std::vector<glm::mat4>& boneMatrices) const
{
    const auto bone = std::find(boneNames.begin(), boneNames.end(), _name);
    const auto k = static_cast<std::size_t>(std::distance(boneNames.begin(), bone));
    // A list sized before the last bone was named cannot take this one.
    if (bone == boneNames.end() || k >= boneMatrices.size()) {
        return;
    }
    // A vertex meets the factors from right to left: the correction if there is one, then the
    // offset, then the world transform.
    glm::mat4 m = _worldTransform * _offsetMatrix;
    if (_correction) {
        m = m * *_correction;
    }
    boneMatrices[k] = m;
}

bool ArmatureObject::setArmatureCorrection(const glm::mat4& correction)
{
    if (_name != "Body") {
        return false;
    }
    _correction = correction;
    return true;
}

void ArmatureObject::setClips(std::vector<float> startTimes, std::vector<std::string> clipNames,
                              std::vector<bool> loops)
{
    _clipStartTimes = std::move(startTimes);
    _clipNames = std::move(clipNames);
    _clipLoops = std::move(loops);
}
