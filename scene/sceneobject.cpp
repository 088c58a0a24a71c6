/*
 * Keeps a tree of nodes whose world transforms follow from their local ones. Construction,
 * animation and the transform setters all end in updateWorldTransform, which recomputes the node
 * from its parent's stored world matrix and then goes down the subtree. Code that writes
 * _localTransform directly bypasses this and leaves the world matrices behind.
 */
#include "scene/sceneobject.h"

#include "log/check.h"

#include <glm/matrix.hpp>

SceneObject::SceneObject(std::string name, const glm::mat4& localTransform, SceneObject* parent)
    : _name(std::move(name)), _localTransform(localTransform), _parent(parent)
{
    if (_parent != nullptr) {
        _parent->_children.emplace_back(this);
    }
    updateWorldTransform(parentWorldTransform());
}

SceneObject::~SceneObject() = default;

void SceneObject::updateAnimation(float time)
{
    if (!_animation) {
        return;
    }
    // A track may give no matrix for this time, and the object then keeps its last pose. Going
    // through setLocalTransform puts the armature correction on the sampled pose as well.
    if (const std::optional<glm::mat4> pose = _animation->sampleMatrix(time)) {
        setLocalTransform(*pose);
    }
}

SceneObject* SceneObject::createChild(std::string name, const glm::mat4& localTransform, SceneObject* parent)
{
    QM_CHECK(parent != nullptr, "SceneObject: a created child needs a parent to own it");
    return new SceneObject(std::move(name), localTransform, parent);
}

void SceneObject::writeBoneMatrix(std::vector<glm::mat4>&) const {}

bool SceneObject::setArmatureCorrection(const glm::mat4& correction)
{
    if (_armatureCorrection) {
        return false;
    }
    _armatureCorrection = correction;
    // The stored transform has not been through a correction yet, so sending it through the setter
    // multiplies it in exactly once.
    setLocalTransform(_localTransform);
    return true;
}

void SceneObject::setClips(std::vector<float>, std::vector<std::string>, std::vector<bool>) {}

void SceneObject::setLocalTransform(const glm::mat4& m)
{
    // On the left, the correction acts after `m`, in the parent's space.
    _localTransform = _armatureCorrection ? *_armatureCorrection * m : m;
    updateWorldTransform(parentWorldTransform());
}

void SceneObject::placeLocalTransform(const glm::mat4& m)
{
    _localTransform = m;
    updateWorldTransform(parentWorldTransform());
}

void SceneObject::setMesh(GeometryData geometry, std::shared_ptr<Material> material)
{
    if (_hasMesh) {
        return;
    }
    _geometry = std::move(geometry);
    _material = std::move(material);
    _hasMesh = true;
}

void SceneObject::setAnimation(AnimationTrack track)
{
    _animation = std::move(track);
}

void SceneObject::traverse(const Visitor& visitor)
{
    visitor(this);
    // By index: a visitor may add children while the walk goes on.
    for (std::size_t i = 0; i < _children.size(); ++i) {
        _children[i]->traverse(visitor);
    }
}

SceneObject* SceneObject::findByName(SceneObject* from, const std::string& text)
{
    if (from == nullptr) {
        return nullptr;
    }
    // A name matches on any part of it: "Arm" also finds "Armature".
    if (from->_name.find(text) != std::string::npos) {
        return from;
    }
    for (const std::unique_ptr<SceneObject>& child : from->_children) {
        if (SceneObject* found = findByName(child.get(), text)) {
            return found;
        }
    }
    return nullptr;
}

void SceneObject::updateWorldTransform(const glm::mat4& parentWorld)
{
    _worldTransform = parentWorld * _localTransform;
    // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: a scale
    // of 2 along x becomes 0.5 here.
    _normalMatrix = glm::transpose(glm::inverse(_worldTransform));
    for (const std::unique_ptr<SceneObject>& child : _children) {
        // The children read the world matrix just set above, so the node itself has to come first.
        child->updateWorldTransform(_worldTransform);
    }
}

glm::mat4 SceneObject::parentWorldTransform() const
{
    return _parent != nullptr ? _parent->_worldTransform : glm::mat4(1.0f);
}
