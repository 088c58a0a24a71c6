/*
 * Checks how a scene file's path is cut down to its bare name: folders go, then the last
 * extension, and the rest is held to 1023 characters.
 */
#include "scene/scenefileloader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct BaseNameCase {
    std::string path;
    std::string baseName;
};

class SceneFileBaseNameTest : public ::testing::TestWithParam<BaseNameCase> {};

TEST_P(SceneFileBaseNameTest, DropsFoldersAndTheLastExtension)
{
    EXPECT_EQ(sceneFileBaseName(GetParam().path), GetParam().baseName);
}

// Both slashes separate folders, even when mixed. A dot in a folder name, as in old.v2/Tree,
// starts no extension, and .hidden counts as an extension with nothing before it.
INSTANTIATE_TEST_SUITE_P(PathForms, SceneFileBaseNameTest,
                         ::testing::Values(BaseNameCase{"objects/Tree.fbx", "Tree"}, BaseNameCase{"Tree", "Tree"},
                                           BaseNameCase{"./assets/objects\\Tree", "Tree"},
                                           BaseNameCase{"./assets/objects\\Tree.fbx", "Tree"},
                                           BaseNameCase{"a\\b/Tree.fbx", "Tree"}, BaseNameCase{"a/b\\Tree.fbx", "Tree"},
                                           BaseNameCase{"old.v2/Tree", "Tree"},
                                           BaseNameCase{"objects/Tree.tar.gz", "Tree.tar"},
                                           BaseNameCase{"objects/.hidden", ""}, BaseNameCase{"objects/", ""},
                                           BaseNameCase{"", ""}));

// The limit applies to the name, not the path: cutting the path first would leave just 1015 x
// after objects/.
TEST(SceneFileBaseName, IsCutTo1023Characters)
{
    const std::string longName(2000, 'x');
    EXPECT_EQ(sceneFileBaseName("objects/" + longName + ".fbx"), std::string(1023, 'x'));
    EXPECT_EQ(sceneFileBaseName(std::string(1023, 'y') + ".obj"), std::string(1023, 'y'));
}

} // namespace
