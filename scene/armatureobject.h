#pragma once

#include "scene/animationtrack.h"
#include "scene/sceneobject.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Numbers the bones of every skinned mesh: a bone's index is the position of its name.
// Filled by the scene import and never cleared, so indices hold for the whole run.
inline std::vector<std::string> boneNames;

// A node of a skeleton, bone or skinned mesh alike: plays the clips of its schedule
// from its own per-clip tracks and, when it is a bone, writes its skinning matrix.
class ArmatureObject : public SceneObject {
public:
    ArmatureObject(std::string name, const glm::mat4& localTransform, SceneObject* parent);

    // Poses the object from the clip scheduled at `time`, at the clip's own local time.
    void updateAnimation(float time) override;
    // Clips are scheduled for it (its own track, if any, is not what it plays).
    bool animated() const override;
    // Everything below an armature is an ArmatureObject as well.
    SceneObject* createChild(std::string name, const glm::mat4& localTransform, SceneObject* parent) override;
    // Writes world × offset (× correction) into the entry of this object's name in boneNames.
    void writeBoneMatrix(std::vector<glm::mat4>& boneMatrices) const override;
    // Only "Body" keeps a correction, applied after the offset; the local transform stays.
    bool setArmatureCorrection(const glm::mat4& correction) override;
    // Start times ascending, one clip name each; a start time without a name is never played.
    // A clip whose entry in `loops` is set plays again from its start each time it ends, until
    // the next clip; one without an entry plays once and holds its last pose.
    void setClips(std::vector<float> startTimes, std::vector<std::string> clipNames, std::vector<bool> loops) override;

    glm::mat4 _offsetMatrix{1.0f};
    std::int32_t _boneIndex = -1; // until the import finds the object as a bone
    bool _isBone = false;
    std::map<std::string, AnimationTrack> _animations;
    std::optional<glm::mat4> _correction;
    std::vector<float> _clipStartTimes;
    std::vector<std::string> _clipNames;
    std::vector<bool> _clipLoops;
};
