/*
 * Checks how a scene tree is listed as an outline, and how objects, the member names of a script
 * and mouse picks are matched to each other. Google Test builds the fixture's tree afresh for each
 * test, so the nodes some tests add to it do not reach the others. The expectations lean on the
 * order in which nodes are added, since a member name means the first object in traversal order
 * whose name contains it, and on which node lies above which.
 */
#include "scene/armatureobject.h"
#include "scene/sceneobject.h"
#include "script/sceneoutline.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

// A scene as models give them: a camera, two trees of one name (the second only told apart by
// its suffix), a character whose skeleton has clips, and a ground.
class SceneOutlineTest : public ::testing::Test {
protected:
    SceneOutlineTest()
    {
        // A node is handed its parent, which keeps it in `_children`, so nothing here deletes one.
        // The order matters: tests reach Camera as root._children[0] and Trees as
        // root._children[1].
        new SceneObject("Camera", glm::mat4(1.0f), &root);
        auto* trees = new SceneObject("Trees", glm::mat4(1.0f), &root);
        new SceneObject("Tree", glm::mat4(1.0f), trees);
        new SceneObject("Tree.001", glm::mat4(1.0f), trees);
        auto* orlo = new SceneObject("Orlo_Body", glm::mat4(1.0f), &root);
        auto* armature = new ArmatureObject("Armature", glm::mat4(1.0f), orlo);
        auto* hips = static_cast<ArmatureObject*>(armature->createChild("Hips", glm::mat4(1.0f), armature));
        // Walk goes in before Idle, while the clip test expects Idle first, so the expected order
        // is not that of insertion.
        hips->_animations["Walk"] = AnimationTrack{};
        hips->_animations["Idle"] = AnimationTrack{};
        static_cast<ArmatureObject*>(hips->createChild("Spine", glm::mat4(1.0f), hips))->_animations["Wave"]
            = AnimationTrack{};
        new SceneObject("Ground", glm::mat4(1.0f), &root);
    }

    static std::vector<std::string> names(const std::vector<OutlineEntry>& entries)
    {
        std::vector<std::string> result;
        for (const OutlineEntry& entry : entries) {
            // One space per level of depth lets a single list check both order and nesting: "
            // Spine" is at depth 3, and the children of the root are at depth 0.
            result.push_back(std::string(static_cast<std::size_t>(entry.depth), ' ') + entry.object->_name);
        }
        return result;
    }

    // Gives the first entry of exactly that name, unlike the containment rule for members. The
    // reference points into `entries`, which must outlive it; a missing name throws, which fails
    // the test.
    const OutlineEntry& named(const std::vector<OutlineEntry>& entries, const std::string& name) const
    {
        for (const OutlineEntry& entry : entries) {
            if (entry.object->_name == name) {
                return entry;
            }
        }
        throw std::runtime_error("no " + name);
    }

    // Members are built before the constructor's body runs, so `&root` is already valid there
    // although it is declared last.
    SceneObject root{"root", glm::mat4(1.0f), nullptr};
};

TEST_F(SceneOutlineTest, ListsTheTreeWithTheRowsThatDriveEachObject)
{
    // The position of a row in this list is what an entry reports: "Orlo" is contained in
    // Orlo_Body, which gets track row 1 and clips row 2. "Nowhere" matches no object, so row 4
    // appears in no entry.
    const std::vector<ScriptRow> rows{{{"Camera", KeyframesField}, {0}, {0}},
                                      {{"Orlo", KeyframesField}, {0}, {0}},
                                      {{"Orlo", ClipsField}, {0}, {0}},
                                      {{"Tree.0", KeyframesField}, {0}, {0}},
                                      {{"Nowhere", KeyframesField}, {0}, {0}}};
    const std::vector<OutlineEntry> outline = sceneOutline(root, rows);

    EXPECT_THAT(names(outline), ::testing::ElementsAre("Camera", "Trees", " Tree", " Tree.001", "Orlo_Body",
                                                       " Armature", "  Hips", "   Spine", "Ground"));
    struct Expected {
        const char* name;
        std::optional<std::size_t> trackRow;
        std::optional<std::size_t> clipsRow;
        bool rigged;
        bool hasChildren;
    };
    for (const Expected& e :
         {Expected{"Camera", 0, std::nullopt, false, false}, Expected{"Trees", std::nullopt, std::nullopt, false, true},
          Expected{"Tree", std::nullopt, std::nullopt, false, false},
          // a member names the first object whose name contains it
          Expected{"Tree.001", 3, std::nullopt, false, false}, Expected{"Orlo_Body", 1, 2, true, true},
          Expected{"Armature", std::nullopt, std::nullopt, true, true},
          Expected{"Spine", std::nullopt, std::nullopt, true, false},
          Expected{"Ground", std::nullopt, std::nullopt, false, false}}) {
        // The checks below do not stop at a failure, and the streamed name tells which object one
        // belongs to.
        const OutlineEntry& entry = named(outline, e.name);
        EXPECT_EQ(entry.trackRow, e.trackRow) << e.name;
        EXPECT_EQ(entry.clipsRow, e.clipsRow) << e.name;
        EXPECT_EQ(entry.rigged, e.rigged) << e.name;
        EXPECT_EQ(entry.hasChildren, e.hasChildren) << e.name;
    }
}

TEST_F(SceneOutlineTest, AnObjectIsSelectedByItsNameUnlessAnEarlierNameContainsIt)
{
    EXPECT_EQ(memberNameFor(root, *SceneObject::findByName(&root, "Ground")), "Ground");
    // Neither "Trees" nor "Tree", which come earlier, contains the longer "Tree.001", so the full
    // name still reaches this object.
    EXPECT_EQ(memberNameFor(root, *SceneObject::findByName(&root, "Tree.001")), "Tree.001");
    // "Trees" comes first and contains "Tree".
    SceneObject& tree = *root._children[1]->_children[0];
    EXPECT_EQ(memberNameFor(root, tree), std::nullopt);

    // A pick gives its track to what a member of its name drives: the object above it that
    // carries it, never an object elsewhere.
    EXPECT_EQ(scriptTarget(root, tree), root._children[1].get());
    SceneObject* ground = SceneObject::findByName(&root, "Ground");
    EXPECT_EQ(scriptTarget(root, *ground), ground);
    // Camera precedes Ground, so this Moss is the first one that the name finds, and it is its own
    // target. The one under Ground finds the same first Moss, which is not above it, and so has no
    // target.
    auto* moss = new SceneObject("Moss", glm::mat4(1.0f), root._children[0].get());
    auto* otherMoss = new SceneObject("Moss", glm::mat4(1.0f), ground);
    EXPECT_EQ(scriptTarget(root, *moss), moss);
    EXPECT_EQ(scriptTarget(root, *otherMoss), nullptr);
}

TEST_F(SceneOutlineTest, AClickOnAPartOfAModelBroughtInMeansTheWholeModel)
{
    // As glTF leaves nodes unnamed: names no member can rely on.
    auto* duck = new SceneObject("Duck", glm::mat4(1.0f), &root);
    // The flag stops the climb: from nodes[1] it goes past nodes[0] up to Duck, and Duck itself is
    // answered at once.
    duck->_wholeModel = true;
    auto* body = new SceneObject("nodes[1]", glm::mat4(1.0f), new SceneObject("nodes[0]", glm::mat4(1.0f), duck));
    EXPECT_EQ(pickedObject(*body), duck);
    EXPECT_EQ(pickedObject(*duck), duck);
    // The show's own files are picked to the object.
    SceneObject& tree = *root._children[1]->_children[0];
    // No object above this tree carries the flag, so the pick stays on the object and does not
    // move up to Trees.
    EXPECT_EQ(pickedObject(tree), &tree);
}

TEST_F(SceneOutlineTest, TheClipsOfAnObjectAreThoseOfEverySkeletonBelowIt)
{
    // "Orlo" finds Orlo_Body, which has no clips of its own; they come from Hips, two levels down,
    // and from Spine below that.
    EXPECT_THAT(clipsBelow(SceneObject::findByName(&root, "Orlo")), ::testing::ElementsAre("Idle", "Walk", "Wave"));
    // The object asked about counts too: Spine has nothing below it and gives its own clip.
    EXPECT_THAT(clipsBelow(SceneObject::findByName(&root, "Spine")), ::testing::ElementsAre("Wave"));
    EXPECT_THAT(clipsBelow(SceneObject::findByName(&root, "Ground")), ::testing::IsEmpty());
    EXPECT_THAT(clipsBelow(nullptr), ::testing::IsEmpty());
}

} // namespace
