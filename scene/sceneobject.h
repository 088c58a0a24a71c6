#pragma once

#include "engine/geometrydata.h"
#include "scene/animationtrack.h"

#include <glm/mat4x4.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Material;

// A node of the scene graph. World transform and normal matrix are kept current for
// the whole subtree whenever a local transform or a correction changes.
//
// An object constructed with a parent is owned by that parent from then on, so it
// must come from `new` (or from createChild); a root belongs to whoever made it.
class SceneObject {
public:
    using Visitor = std::function<void(SceneObject*)>;

    SceneObject(std::string name, const glm::mat4& localTransform, SceneObject* parent);
    virtual ~SceneObject();
    // Children point back at their parent, so a node neither copies nor moves.
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Poses the object from its track at `time` (seconds), if it has one.
    virtual void updateAnimation(float time);
    // Whether updateAnimation can move the object: it has something to play.
    virtual bool animated() const { return _animation.has_value(); }
    // A new object of the receiver's class, owned by `parent`.
    virtual SceneObject* createChild(std::string name, const glm::mat4& localTransform, SceneObject* parent);
    // Plain objects are no bones and write nothing.
    virtual void writeBoneMatrix(std::vector<glm::mat4>& boneMatrices) const;
    // Multiplies `correction` on the left of this and every later local transform;
    // false, and nothing changes, when a correction is already set.
    virtual bool setArmatureCorrection(const glm::mat4& correction);
    // Plain objects play no clips.
    virtual void setClips(std::vector<float> startTimes, std::vector<std::string> clipNames, std::vector<bool> loops);

    void setLocalTransform(const glm::mat4& m);
    // Sets the local transform as given, no armature correction put on it: for a pose worked
    // out from one the object already had, which carries its correction.
    void placeLocalTransform(const glm::mat4& m);
    // Only the first mesh given to an object is kept.
    void setMesh(GeometryData geometry, std::shared_ptr<Material> material);
    void setAnimation(AnimationTrack track);

    // This object, then each child's subtree in order (pre-order, depth first).
    void traverse(const Visitor& visitor);
    // The first object in pre-order from `from` whose name contains `text`; null when none does.
    static SceneObject* findByName(SceneObject* from, const std::string& text);

    std::string _name;
    glm::mat4 _localTransform;
    SceneObject* _parent;
    glm::mat4 _worldTransform{1.0f};
    glm::mat4 _normalMatrix{1.0f};
    bool _hasMesh = false;
    bool skinned = false;
    std::shared_ptr<Material> _material;
    GeometryData _geometry;
    std::vector<BoneWeights> boneWeights;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::optional<AnimationTrack> _animation;
    std::optional<glm::mat4> _armatureCorrection;
    // The own object of a model brought in from models/: the model is placed whole, so a click
    // in the view on any part of it means this object.
    bool _wholeModel = false;

private:
    void updateWorldTransform(const glm::mat4& parentWorld);
    glm::mat4 parentWorldTransform() const;
};
