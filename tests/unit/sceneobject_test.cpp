/*
 * Checks a tree of scene nodes: how transforms pass from parent to child, how nodes are visited
 * and found, and who owns them. A node's world matrix is its parent's world matrix times its own
 * local one, so a change of local transform, by hand or by an animation, has to reach the whole
 * subtree. Parents own their children, so the raw pointers held by the tests are good only as long
 * as the root lives.
 */
#include "scene/armatureobject.h"
#include "scene/colormaterial.h"
#include "scene/sceneobject.h"
#include "scenetesting.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

glm::mat4 translation(float x, float y, float z)
{
    return glm::translate(glm::mat4(1.0f), {x, y, z});
}

glm::mat4 rotation(float angle, const glm::vec3& axis)
{
    return glm::rotate(glm::mat4(1.0f), angle, axis);
}

glm::mat4 scaling(float s)
{
    return glm::scale(glm::mat4(1.0f), glm::vec3(s));
}

// The inverse transpose keeps normals at right angles to surfaces under uneven scaling, where the
// world matrix itself would tilt them.
glm::mat4 normalOf(const glm::mat4& world)
{
    return glm::transpose(glm::inverse(world));
}

// root → a → b → c, plus a sibling of a; every local transform differs.
class Chain : public ::testing::Test {
protected:
    // These rotations and moves do not commute, so a product in the wrong order or with a link
    // left out gives a different matrix.
    const glm::mat4 lRoot = translation(1, 2, 3) * rotation(0.3f, {0, 1, 0});
    const glm::mat4 lA = rotation(0.7f, {1, 0, 0}) * scaling(2.0f);
    const glm::mat4 lB = translation(0, -4, 1);
    const glm::mat4 lC = rotation(-1.1f, {0, 0, 1}) * translation(5, 0, 0);
    const glm::mat4 lSibling = translation(9, 9, 9);

    // Members are initialised in the order they are declared, so each parent has to be declared
    // before the children made from it. root owns the tree; the other pointers dangle once it is
    // gone.
    std::unique_ptr<SceneObject> root = std::make_unique<SceneObject>("root", lRoot, nullptr);
    SceneObject* a = root->createChild("a", lA, root.get());
    SceneObject* sibling = root->createChild("sibling", lSibling, root.get());
    SceneObject* b = a->createChild("b", lB, a);
    SceneObject* c = b->createChild("c", lC, b);
};

TEST_F(Chain, ConstructionComposesWorldAndNormalMatrices)
{
    // Tolerance 0 asks for the exact matrix, since a root's world matrix is its local one with
    // nothing multiplied in.
    EXPECT_TRUE(matricesNear(root->_worldTransform, lRoot, 0.0f));
    EXPECT_TRUE(matricesNear(c->_worldTransform, lRoot * lA * lB * lC));
    EXPECT_TRUE(matricesNear(c->_normalMatrix, normalOf(lRoot * lA * lB * lC)));
    EXPECT_EQ(c->_parent, b);
    ASSERT_EQ(root->_children.size(), 2u);
    EXPECT_EQ(root->_children[0].get(), a);
    EXPECT_EQ(root->_children[1].get(), sibling);
}

TEST_F(Chain, LocalChangeDeepInTheTreeUpdatesTheWholeSubtreeOnly)
{
    const glm::mat4 m = translation(-2, 0, 7) * rotation(1.3f, {0, 1, 0});
    a->setLocalTransform(m);

    EXPECT_TRUE(matricesNear(a->_localTransform, m, 0.0f));
    EXPECT_TRUE(matricesNear(b->_worldTransform, lRoot * m * lB));
    EXPECT_TRUE(matricesNear(c->_worldTransform, lRoot * m * lB * lC));
    EXPECT_TRUE(matricesNear(c->_normalMatrix, normalOf(lRoot * m * lB * lC)));
    EXPECT_TRUE(matricesNear(sibling->_worldTransform, lRoot * lSibling));

    // c now depends on the matrix m set above, not on lA: the update composes the current local
    // transforms.
    root->setLocalTransform(glm::mat4(1.0f));
    EXPECT_TRUE(matricesNear(c->_worldTransform, m * lB * lC));
}

TEST_F(Chain, CorrectionMultipliesOnTheLeftAtOnceAndForEveryLaterTransform)
{
    const glm::mat4 correction = glm::inverse(rotation(glm::half_pi<float>(), {1, 0, 0}));
    ASSERT_TRUE(b->setArmatureCorrection(correction));
    EXPECT_TRUE(matricesNear(b->_localTransform, correction * lB));
    EXPECT_TRUE(matricesNear(c->_worldTransform, lRoot * lA * correction * lB * lC));

    // The first correction stands: a second call returns false and leaves the stored one as it
    // was.
    EXPECT_FALSE(b->setArmatureCorrection(scaling(3.0f)));
    ASSERT_TRUE(b->_armatureCorrection.has_value());
    EXPECT_TRUE(matricesNear(*b->_armatureCorrection, correction, 0.0f));

    // Callers pass the transform without the correction, and the node multiplies it in each time.
    // Passing a matrix that already holds it would apply it twice.
    const glm::mat4 m = translation(1, 1, 1);
    b->setLocalTransform(m);
    EXPECT_TRUE(matricesNear(b->_localTransform, correction * m));

    // With a single key at 0, asking for time 2 still gives that key's pose.
    AnimationTrack track;
    track.times = {0.0f};
    track.keys = {Keyframe{{0, 3, 0}, {}, 1.0f, glm::quat(1, 0, 0, 0)}};
    b->setAnimation(track);
    b->updateAnimation(2.0f);
    EXPECT_TRUE(matricesNear(b->_localTransform, correction * translation(0, 3, 0)));
    EXPECT_TRUE(matricesNear(c->_worldTransform, lRoot * lA * correction * translation(0, 3, 0) * lC));
}

TEST_F(Chain, AnimationPosesTheObjectAndItsSubtree)
{
    AnimationTrack track;
    track.times = {0.0f, 2.0f};
    track.keys
        = {Keyframe{{0, 0, 0}, {}, 1.0f, glm::quat(1, 0, 0, 0)}, Keyframe{{4, 0, 0}, {}, 1.0f, glm::quat(1, 0, 0, 0)}};
    a->setAnimation(track);
    // Time 1 is halfway between the keys at 0 and 2, so x is 0 + 0.5 * 4 = 2. The sampled pose
    // replaces lA rather than multiplying it.
    a->updateAnimation(1.0f);
    EXPECT_TRUE(matricesNear(a->_localTransform, translation(2, 0, 0)));
    EXPECT_TRUE(matricesNear(c->_worldTransform, lRoot * translation(2, 0, 0) * lB * lC));
}

TEST_F(Chain, NoTrackOrAnEmptyTrackLeavesThePose)
{
    b->updateAnimation(1.0f);
    EXPECT_TRUE(matricesNear(b->_localTransform, lB, 0.0f));

    // An empty track has no key to sample, so it must act like no track at all and not reset the
    // node to identity.
    b->setAnimation(AnimationTrack{});
    b->updateAnimation(1.0f);
    EXPECT_TRUE(matricesNear(b->_localTransform, lB, 0.0f));
    EXPECT_TRUE(matricesNear(c->_worldTransform, lRoot * lA * lB * lC));
}

TEST_F(Chain, TraverseWithAnEmptyVisitorThrows)
{
    EXPECT_THROW(root->traverse(SceneObject::Visitor{}), std::bad_function_call);
}

// Builds below `root` the nodes of `layout`: "parent/child" paths below "root", in creation order.
void grow(SceneObject& root, const std::vector<std::string>& layout)
{
    for (const std::string& path : layout) {
        const auto slash = path.rfind('/');
        const std::string parentPath = slash == std::string::npos ? "" : path.substr(0, slash);
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is taken.
        // For a/b/c the parent path is a/b and the parent name b.
        const std::string parentName = parentPath.substr(parentPath.rfind('/') + 1);
        // findByName takes the first node whose name contains the text, so a layout must not have
        // an earlier node whose name contains the parent's name. A parent must also be listed
        // before its children, or the lookup finds nothing.
        SceneObject* parent = parentPath.empty() ? &root : SceneObject::findByName(&root, parentName);
        ASSERT_NE(parent, nullptr);
        parent->createChild(path.substr(slash + 1), glm::mat4(1.0f), parent);
    }
}

struct TraverseCase {
    std::string name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // its raw bytes.
    friend void PrintTo(const TraverseCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> layout;
    std::vector<std::string> visited;
};

class Traverse : public ::testing::TestWithParam<TraverseCase> {};

TEST_P(Traverse, VisitsInPreOrder)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    grow(root, GetParam().layout);
    std::vector<std::string> visited;
    root.traverse([&](SceneObject* object) { visited.push_back(object->_name); });
    EXPECT_EQ(visited, GetParam().visited);
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Trees, Traverse,
    ::testing::Values(
        // A chain with a sibling of its first link created before the rest of the chain.
        TraverseCase{"Chain", {"a", "sibling", "a/b", "a/b/c"}, {"root", "a", "b", "c", "sibling"}},
        TraverseCase{"DocumentedTree", {"A", "A/A1", "A/A2", "B"}, {"root", "A", "A1", "A2", "B"}}),
    [](const ::testing::TestParamInfo<TraverseCase>& param) { return param.param.name; });

struct FindCase {
    std::string name;
    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> layout; // "parent/child" paths below "root", in creation order
    std::string text;
    std::string found; // empty for no match
};

class FindByName : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindByName, ReturnsTheFirstMatchInPreOrder)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    grow(root, GetParam().layout);
    SceneObject* found = SceneObject::findByName(&root, GetParam().text);
    if (GetParam().found.empty()) {
        EXPECT_EQ(found, nullptr);
    } else {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->_name, GetParam().found);
    }
}

// Twist.001, three levels down, is found before Twist.000, a later child of root, because a branch
// is finished before the next sibling. The text may match anywhere in a name, and empty text
// matches the start node at once.
INSTANTIATE_TEST_SUITE_P(
    SceneObject, FindByName,
    ::testing::Values(FindCase{"EarlierInPreOrder", {"Arm", "Arm/Twist.000", "Twist.001"}, "Twist.00", "Twist.000"},
                      FindCase{"DeepChildBeforeLaterSibling",
                               {"Leg", "Leg/Knee", "Leg/Knee/Twist.001", "Twist.000"},
                               "Twist.00",
                               "Twist.001"},
                      FindCase{"EmptyTextIsTheStart", {"Arm"}, "", "root"},
                      FindCase{"StartItselfComesFirst", {"rootbone"}, "root", "root"},
                      FindCase{"Substring", {"Arm", "Arm/mixamorig:Spine"}, "Spine", "mixamorig:Spine"},
                      FindCase{"CaseMatters", {"Arm"}, "arm", ""}, FindCase{"NoMatch", {"Arm", "Leg"}, "Head", ""}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(SceneObject, FindByNameFromNothingIsNothing)
{
    EXPECT_EQ(SceneObject::findByName(nullptr, ""), nullptr);
}

TEST(SceneObject, NormalMatrixOfRotationAndOfUniformScale)
{
    // A rotation's inverse is its transpose, so the inverse transpose is the rotation again; a
    // scale of 2 gives 1 / 2.
    const glm::mat4 turn = rotation(0.9f, glm::normalize(glm::vec3(1, 2, -1)));
    SceneObject rotated("r", turn, nullptr);
    EXPECT_TRUE(matricesNear(rotated._normalMatrix, turn));

    SceneObject scaled("s", scaling(2.0f), nullptr);
    EXPECT_TRUE(matricesNear(scaled._normalMatrix, scaling(0.5f)));
}

TEST(SceneObject, StartsWithoutMeshMaterialTrackOrCorrection)
{
    SceneObject object("o", translation(1, 0, 0), nullptr);
    EXPECT_FALSE(object._hasMesh);
    EXPECT_FALSE(object.skinned);
    EXPECT_EQ(object._material, nullptr);
    EXPECT_TRUE(object._children.empty());
    EXPECT_TRUE(object.boneWeights.empty());
    EXPECT_FALSE(object._animation.has_value());
    EXPECT_FALSE(object._armatureCorrection.has_value());
}

TEST(SceneObject, KeepsOnlyTheFirstMesh)
{
    SceneObject object("o", glm::mat4(1.0f), nullptr);
    GeometryData first;
    first.positions = {{1, 2, 3}};
    first.indices = {0};
    first.boundsMax = {1, 2, 3};
    const auto firstMaterial = std::make_shared<ColorMaterial>(nullptr, glm::vec3(1), 1.0f, glm::vec4(1));
    object.setMesh(first, firstMaterial);

    // The second mesh differs in both geometry and material, so taking over either one would show.
    GeometryData second;
    second.positions = {{7, 7, 7}, {8, 8, 8}};
    object.setMesh(second, std::make_shared<ColorMaterial>(nullptr, glm::vec3(2), 1.0f, glm::vec4(2)));

    EXPECT_TRUE(object._hasMesh);
    EXPECT_EQ(object._geometry, first);
    EXPECT_EQ(object._material, firstMaterial);
}

TEST(SceneObject, SetAnimationReplacesTheTrack)
{
    SceneObject object("o", glm::mat4(1.0f), nullptr);
    AnimationTrack first;
    first.times = {0.0f};
    first.keys = {Keyframe{{1, 0, 0}, {}, 1.0f, glm::quat(1, 0, 0, 0)}};
    AnimationTrack second = first;
    second.keys[0].position = {0, 5, 0};
    object.setAnimation(first);
    object.setAnimation(second);
    object.updateAnimation(0.0f);
    EXPECT_TRUE(matricesNear(object._localTransform, translation(0, 5, 0)));
}

// Counts destructor runs through a reference, so the counter must outlive the nodes. Children are
// deleted through SceneObject pointers, and the count depends on the base destructor being
// virtual.
class Counted : public SceneObject {
public:
    Counted(std::string name, SceneObject* parent, int& destroyed)
        : SceneObject(std::move(name), glm::mat4(1.0f), parent), _destroyed(destroyed)
    {
    }
    ~Counted() override { ++_destroyed; }

private:
    int& _destroyed;
};

TEST(SceneObject, DestroyingANodeDestroysItsWholeSubtree)
{
    int destroyed = 0;
    auto root = std::make_unique<Counted>("root", nullptr, destroyed);
    // A node built with a parent is owned by it, so no delete follows. The nodes root, a, a1, a1b,
    // a2 and b make 6; a lower count would mean that part of the subtree was left alive.
    auto* a = new Counted("a", root.get(), destroyed);
    new Counted("a1", a, destroyed);
    new Counted("a2", new Counted("a1b", a, destroyed), destroyed);
    new Counted("b", root.get(), destroyed);
    root.reset();
    EXPECT_EQ(destroyed, 6);
}

template <typename Node>
class CreateChild : public ::testing::Test {
};

using NodeKinds = ::testing::Types<SceneObject, ArmatureObject>;
TYPED_TEST_SUITE(CreateChild, NodeKinds);

// A child is of its parent's kind, so a skeleton's nodes are all bones.
TYPED_TEST(CreateChild, MakesANodeOfTheParentsKindAppendedLast)
{
    TypeParam root("root", glm::mat4(1.0f), nullptr);
    root.createChild("first", glm::mat4(1.0f), &root);
    SceneObject* child = root.createChild("second", translation(0, 1, 0), &root);
    ASSERT_EQ(root._children.size(), 2u);
    EXPECT_EQ(root._children.back().get(), child);
    // typeid on the dereferenced pointer gives the dynamic type, so a plain SceneObject made under
    // an ArmatureObject would fail.
    EXPECT_EQ(typeid(*child), typeid(TypeParam));
    EXPECT_EQ(child->_parent, &root);
}

TEST(SceneObjectDeathTest, CreateChildWithoutAParentIsRefused)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    // The refusal ends the process, so GoogleTest runs the call in a child process and looks for
    // the text in its error output.
    EXPECT_DEATH(root.createChild("orphan", glm::mat4(1.0f), nullptr), "needs a parent");
}

TEST(SceneObject, PlainObjectsIgnoreBonesAndClips)
{
    SceneObject object("Body", glm::mat4(1.0f), nullptr);
    // Zero matrices rather than identities, so that even an identity written here would show.
    std::vector<glm::mat4> bones(2, glm::mat4(0.0f));
    object.writeBoneMatrix(bones);
    EXPECT_EQ(bones, std::vector<glm::mat4>(2, glm::mat4(0.0f)));

    object.setClips({0.0f}, {"Walk"}, {true});
    object.updateAnimation(1.0f);
    EXPECT_TRUE(matricesNear(object._localTransform, glm::mat4(1.0f), 0.0f));
}

} // namespace
