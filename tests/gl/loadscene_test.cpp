#include "sceneimporttesting.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using ::testing::ElementsAre;

using LoadSceneTest = SceneImportTest;

TEST_F(LoadSceneTest, FolderScanSkipsUnderscoreEntriesAndReportsUnreadableOnes)
{
    const Import scene = importFolder("scan");

    EXPECT_EQ(scene.root->_name, "root");
    EXPECT_EQ(scene.root->_localTransform, glm::mat4(1.0f));
    // Sorted by name: Bush before Tree; Rock.obj_ and Tree.mtl_ are skipped, the folder
    // "nested" is reported like an unreadable file and not entered. Each report says why.
    EXPECT_THAT(childNames(*scene.root), ElementsAre("Bush", "Tree"));
    const std::string broken = dataPath("scan") + "/broken.gltf";
    const std::string nested = dataPath("scan") + "/nested";
    EXPECT_THAT(scene.lines, ElementsAre("Scene " + broken + " was null.",
                                         "The importer says: No suitable reader found for the file format of file \""
                                             + broken + "\".",
                                         "Scene " + nested + " was null.", nested + " is a folder."));
    EXPECT_THAT(childNames(*scene.root->_children[1]), ElementsAre("Trunk"));
    EXPECT_TRUE(named(scene.root.get(), "Trunk")->_hasMesh);
    EXPECT_EQ(named(scene.root.get(), "Stone"), nullptr);
    EXPECT_EQ(named(scene.root.get(), "Deep"), nullptr);
}

// Files that crash assimp's readers (the regression corpus in crash/, a glTF chain of
// 20000 nodes), one nested deeper than the import survives, and one that never ends (a
// named pipe nobody writes to) lie beside good models: each costs one line and itself.
// The deepest chain the import takes is built and taken apart by recursive code here.
TEST_F(LoadSceneTest, FilesThatCrashHangOrNestTooDeepCostOnlyThemselves)
{
    namespace fs = std::filesystem;
    const fs::path folder = stage() / "hostile";
    fs::create_directories(folder);
    fs::copy(dataPath("crash"), folder);
    fs::copy_file(dataPath("scan/Bush.obj"), folder / "Bush.obj");
    const auto chain = [&](const std::string& name, int depth) {
        std::ofstream file(folder / name);
        file << R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)";
        for (int i = 0; i < depth; ++i) {
            file << (i > 0 ? "," : "") << R"({"name": "n)" << i << '"'
                 << (i + 1 < depth ? R"(, "children": [)" + std::to_string(i + 1) + "]" : "") << '}';
        }
        file << "]}";
    };
    chain("Chain.gltf", 20000);
    chain("Deep.gltf", 1500);
    chain("Deepest.gltf", 1000);
    ASSERT_EQ(mkfifo((folder / "Stalled.obj").c_str(), 0600), 0);
    ImportLimits limits;
    limits.timeLimit = std::chrono::milliseconds(3000);

    const LogCapture log;
    const std::unique_ptr<SceneObject> root = loadScene(folder.string(), limits);
    const std::vector<std::string> lines = log.lines();

    EXPECT_THAT(childNames(*root), ElementsAre("Bush", "Deepest"));
    EXPECT_TRUE(named(root.get(), "Bush")->_children.at(0)->_hasMesh);
    EXPECT_NE(named(root.get(), "n999"), nullptr) << "the deepest chain the import takes";
    const std::string path = folder.string() + "/";
    // Built with AddressSanitizer, the helper reports a crash itself and exits with code 1.
    const std::string crashed = ": the importer (crashed \\(signal [0-9]+\\)|ended with exit code 1)\\.";
    EXPECT_THAT(lines,
                ElementsAre(::testing::MatchesRegex("Error: Could not import " + path + "Chain.gltf" + crashed),
                            "Error: Could not import " + path
                                + "Deep.gltf: its nodes are nested more than 1000 levels deep.",
                            ::testing::MatchesRegex("Error: Could not import " + path + "FirstLine.obj" + crashed),
                            "Error: Could not import " + path + "Stalled.obj: the importer took longer than 3 s."));
}

TEST_F(LoadSceneTest, FolderThatCannotBeListedRaises)
{
    EXPECT_THROW(loadScene(dataPath("no such folder")), std::filesystem::filesystem_error);
}

} // namespace
