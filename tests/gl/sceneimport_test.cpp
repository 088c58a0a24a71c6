/*
 * Loads whole folders as well as single files and checks that a bad entry costs its log lines and
 * itself but not its neighbours. A scan gives the root one child for each file it could import, in
 * name order, and the reports follow that order too. A file that crashes, hangs or nests too deep
 * is given up, while a folder that cannot be listed raises an exception. The remaining tests
 * import one file each and compare nodes, geometry, material and messages with expected values.
 */
#include "sceneimporttesting.h"

#include "engine/shader.h"
#include "scene/colormaterial.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(SceneImportTest, FolderScanSkipsUnderscoreEntriesAndReportsUnreadableOnes)
{
    // The folder mixes two good models with a file no reader accepts, a subfolder and two names
    // ending in an underscore, so a single load shows each outcome.
    const Import scene = importFolder("scan");

    EXPECT_EQ(scene.root->_name, "root");
    EXPECT_EQ(scene.root->_localTransform, glm::mat4(1.0f));
    // Sorted by name: Bush before Tree; Rock.obj_ and Tree.mtl_ are skipped, the folder
    // "nested" is reported like an unreadable file and not entered. Each report says why.
    EXPECT_THAT(childNames(*scene.root), ElementsAre("Bush", "Tree"));
    const std::string broken = dataPath("scan") + "/broken.gltf";
    const std::string nested = dataPath("scan") + "/nested";
    // ElementsAre also fixes order and number: two lines for each of the two bad entries, and none
    // for the skipped names.
    EXPECT_THAT(scene.lines, ElementsAre("Scene " + broken + " was null.",
                                         "The importer says: No suitable reader found for the file format of file \""
                                             + broken + "\".",
                                         "Scene " + nested + " was null.", nested + " is a folder."));
    EXPECT_THAT(childNames(*scene.root->_children[1]), ElementsAre("Trunk"));
    EXPECT_TRUE(named(scene.root.get(), "Trunk")->_hasMesh);
    // Finding either name would mean that a skipped file was read or the folder entered.
    EXPECT_EQ(named(scene.root.get(), "Stone"), nullptr);
    EXPECT_EQ(named(scene.root.get(), "Deep"), nullptr);
}

// Files that crash assimp's readers (the regression corpus in crash/, a glTF chain of
// 20000 nodes), one nested deeper than the import survives, and one that never ends (a
// named pipe nobody writes to) lie beside good models: each costs one line and itself.
// The deepest chain the import takes is built and taken apart by recursive code here.
TEST_F(SceneImportTest, FilesThatCrashHangOrNestTooDeepCostOnlyThemselves)
{
    namespace fs = std::filesystem;
    // Good, bad and generated files have to lie in one folder, since the test is about neighbours
    // surviving.
    const fs::path folder = stage() / "hostile";
    fs::create_directories(folder);
    fs::copy(dataPath("crash"), folder);
    fs::copy_file(dataPath("scan/Bush.obj"), folder / "Bush.obj");
    // Writes a glTF in which node i has node i + 1 as its sole child and the last has none. A
    // depth of 3 gives n0, n1 and n2, each below the one before. The loop is flat, so writing
    // 20000 levels costs no stack here.
    const auto chain = [&](const std::string& name, int depth) {
        std::ofstream file(folder / name);
        file << R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)";
        for (int i = 0; i < depth; ++i) {
            file << (i > 0 ? "," : "") << R"({"name": "n)" << i << '"'
                 << (i + 1 < depth ? R"(, "children": [)" + std::to_string(i + 1) + "]" : "") << '}';
        }
        file << "]}";
    };
    // Three depths, three outcomes: 20000 brings the reader down, 1500 is read but exceeds the
    // limit of 1000, and 1000 is just accepted.
    chain("Chain.gltf", 20000);
    chain("Deep.gltf", 1500);
    chain("Deepest.gltf", 1000);
    // Opening a pipe for reading waits until someone opens it for writing, so the import hangs
    // here until the time limit ends it.
    ASSERT_EQ(mkfifo((folder / "Stalled.obj").c_str(), 0600), 0);
    ImportLimits limits;
    limits.timeLimit = std::chrono::milliseconds(3000);

    // Has to exist before the load, or the lines written during it would be missed.
    const LogCapture log;
    const std::unique_ptr<SceneObject> root = loadScene(folder.string(), limits);
    const std::vector<std::string> lines = log.lines();

    EXPECT_THAT(childNames(*root), ElementsAre("Bush", "Deepest"));
    EXPECT_TRUE(named(root.get(), "Bush")->_children.at(0)->_hasMesh);
    // Nodes count from n0, so a chain of 1000 ends at n999; finding it shows that nothing was cut
    // off.
    EXPECT_NE(named(root.get(), "n999"), nullptr) << "the deepest chain the import takes";
    const std::string path = folder.string() + "/";
    // Built with AddressSanitizer, the helper reports a crash itself and exits with code 1.
    const std::string crashed = ": the importer (crashed \\(signal [0-9]+\\)|ended with exit code 1)\\.";
    // The lines come in name order, with the good files adding none. A crash may end in a signal
    // or in exit code 1, so those two lines are matched by pattern, and MatchesRegex has to match
    // the whole line.
    EXPECT_THAT(lines,
                ElementsAre(::testing::MatchesRegex("Error: Could not import " + path + "Chain.gltf" + crashed),
                            "Error: Could not import " + path
                                + "Deep.gltf: its nodes are nested more than 1000 levels deep.",
                            ::testing::MatchesRegex("Error: Could not import " + path + "FirstLine.obj" + crashed),
                            "Error: Could not import " + path + "Stalled.obj: the importer took longer than 3 s."));
}

TEST_F(SceneImportTest, FolderThatCannotBeListedRaises)
{
    // Unlike a bad file inside a folder, a missing folder is not merely logged: the caller gets an
    // exception and not an empty scene.
    EXPECT_THROW(loadScene(dataPath("no such folder")), std::filesystem::filesystem_error);
}

TEST_F(SceneImportTest, NodeWithTwoMeshesGetsNoneButItsChildrenAreImported)
{
    // The node stays in the tree as the parent of "Inner", so dropping it along with its meshes
    // would lose a good mesh below it.
    const Import scene = importFile("nodes/twomeshes.gltf");

    EXPECT_THAT(childNames(*scene.root), ElementsAre("twomeshes"));
    EXPECT_THAT(scene.lines, ElementsAre("Error: More than one mesh in node!"));
    const SceneObject* twin = named(scene.root.get(), "Twin");
    ASSERT_NE(twin, nullptr);
    EXPECT_FALSE(twin->_hasMesh);
    EXPECT_EQ(twin->_material, nullptr);
    EXPECT_THAT(childNames(*twin), ElementsAre("Inner"));
    EXPECT_TRUE(twin->_children[0]->_hasMesh);
}

TEST_F(SceneImportTest, ArmatureCorrectsOnlyWhatFollowsIt)
{
    const Import scene = importFile("nodes/armature.gltf");
    ASSERT_THAT(scene.lines, IsEmpty());
    SceneObject* root = scene.root.get();
    // The later call acts first on a point: (1, 0, 0) is scaled to (2, 0, 0) and then moved to (2,
    // 0, 2). The inverse takes it back.
    const glm::mat4 armature = glm::scale(glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 2.0f}), glm::vec3(2.0f));
    const glm::mat4 correction = glm::inverse(armature);

    EXPECT_THAT(childNames(*root->_children[0]), ElementsAre("Before", "Armature", "After"));
    // Before the armature: the file's transform, no correction.
    EXPECT_FALSE(named(root, "Before")->_armatureCorrection.has_value());
    expectMatrixNear(named(root, "Before")->_localTransform, glm::translate(glm::mat4(1.0f), {1.0f, 0.0f, 0.0f}));
    // The armature itself: an ArmatureObject at the identity, not at its file transform.
    const ArmatureObject* node = armatureNamed(root, "Armature");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->_localTransform, glm::mat4(1.0f));
    // After it: the armature's transform taken out on the left.
    expectMatrixNear(named(root, "After")->_localTransform,
                     correction * glm::translate(glm::mat4(1.0f), {3.0f, 0.0f, 0.0f}));
    // Below it: ArmatureObjects; only "Body" keeps the correction, and no local changes.
    const ArmatureObject* bone = armatureNamed(root, "Bone");
    const ArmatureObject* body = armatureNamed(root, "Body");
    ASSERT_NE(bone, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(bone->_correction.has_value());
    expectMatrixNear(bone->_localTransform, glm::translate(glm::mat4(1.0f), {0.0f, 1.0f, 0.0f}));
    ASSERT_TRUE(body->_correction.has_value());
    expectMatrixNear(*body->_correction, correction);
    expectMatrixNear(body->_localTransform, glm::translate(glm::mat4(1.0f), {0.0f, 0.5f, 0.0f}));
}

TEST_F(SceneImportTest, MeshKeepsVerticesTextureCoordinatesTrianglesAndBounds)
{
    const Import scene = importFile("geometry/quad.obj");
    ASSERT_THAT(scene.lines, IsEmpty());
    const SceneObject* quad = named(scene.root.get(), "Quad");
    ASSERT_NE(quad, nullptr);
    const GeometryData& geometry = quad->_geometry;

    EXPECT_THAT(geometry.positions,
                ElementsAre(glm::vec3(-3, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(-1, 2, 0), glm::vec3(-3, 2, -1)));
    EXPECT_THAT(geometry.normals, ::testing::Each(glm::vec3(0, 0, 1)));
    EXPECT_THAT(geometry.uvs, ElementsAre(glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)));
    EXPECT_THAT(geometry.indices, ElementsAre(0u, 1u, 2u, 0u, 2u, 3u));
    EXPECT_TRUE(geometry.attrib3.empty() && geometry.attrib4.empty() && geometry.attrib5.empty());
    // Each bound is taken per axis: the lowest z of -1 comes from the fourth vertex, the lowest x
    // from the first and the fourth.
    EXPECT_EQ(geometry.boundsMin, glm::vec3(-3, 0, -1));
    EXPECT_EQ(geometry.boundsMax, glm::vec3(-1, 2, 0)); // every x negative, so is the largest
    EXPECT_FALSE(quad->skinned);
}

TEST_F(SceneImportTest, FacesThatAreNoTrianglesAreLeftOut)
{
    // The index list is read in threes: with the line kept it would hold 8 indices, without it 6.
    const Import scene = importFile("geometry/mixed.obj");
    const SceneObject* mixed = named(scene.root.get(), "Mixed");
    ASSERT_NE(mixed, nullptr);

    // The line's two indices would shift every later triangle of the merged scene mesh.
    EXPECT_THAT(mixed->_geometry.indices, ElementsAre(0u, 1u, 2u, 5u, 6u, 7u));
    EXPECT_THAT(scene.lines,
                ElementsAre("Error: Mesh Mixed in " + dataPath("geometry/mixed.obj")
                            + " has 1 faces that are no triangles of its own vertices; they are left out."));
}

TEST_F(SceneImportTest, FacesOnVerticesThatAreNoFiniteNumbersAreLeftOut)
{
    // Dropping the faces alone is not enough: the bounds must ignore their bad vertices as well,
    // or they would be no finite box.
    const Import scene = importFile("geometry/notfinite.obj");
    const SceneObject* spiked = named(scene.root.get(), "Spiked");
    ASSERT_NE(spiked, nullptr);

    EXPECT_THAT(spiked->_geometry.indices, ElementsAre(0u, 1u, 2u));
    EXPECT_EQ(spiked->_geometry.boundsMin, glm::vec3(0, 0, 0));
    EXPECT_EQ(spiked->_geometry.boundsMax, glm::vec3(1, 1, 0));
    EXPECT_THAT(scene.lines, ElementsAre("Error: Mesh Spiked in " + dataPath("geometry/notfinite.obj")
                                         + " has 2 faces on vertices whose positions are not finite numbers;"
                                           " they are left out."));
}

TEST_F(SceneImportTest, MeshWithoutNormalsTextureCoordinatesOrColoursGetsDefaults)
{
    const Import scene = importFile("geometry/bare.xgl");
    const SceneObject* mesh = nullptr;
    // The mesh has no name to search by, so the walk picks it by its flag and keeps the last one
    // found.
    scene.root->traverse([&](SceneObject* object) {
        if (object->_hasMesh) {
            mesh = object;
        }
    });
    ASSERT_NE(mesh, nullptr);

    EXPECT_THAT(scene.lines, ElementsAre("Error: Mesh  in " + dataPath("geometry/bare.xgl")
                                         + " has no normals; every vertex gets the normal (0, 1, 0)."));
    EXPECT_THAT(mesh->_geometry.normals, ElementsAre(glm::vec3(0, 1, 0), glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)));
    EXPECT_THAT(mesh->_geometry.uvs, ::testing::Each(glm::vec2(0, 0)));
    // A material that states no colour at all: opaque red, no specular.
    const auto material = std::dynamic_pointer_cast<ColorMaterial>(mesh->_material);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->_diffuseColor, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(material->_materialCoefficients, glm::vec3(0.2f, 0.9f, 0.0f));
    EXPECT_EQ(material->_specularAlpha, 1.0f);
    EXPECT_EQ(material->_shader, getShader("phongPhong"));
}

} // namespace
