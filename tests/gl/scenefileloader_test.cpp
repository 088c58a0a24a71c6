/*
 * Imports small model files one at a time and compares the resulting scene tree, geometry,
 * materials, skinning and animation tracks with values written out here. An import returns the
 * root object together with the log lines, so a test can check both what was built and what was
 * reported about parts left out. One test goes further: it edits a model, exports it, imports the
 * result and draws it, to follow a material's settings through to the draw counts.
 */
#include "sceneimporttesting.h"

#include "offscreen.h"

#include "draw/scenerenderer.h"
#include "engine/shader.h"
#include "scene/colormaterial.h"
#include "scene/modelanswer.h"
#include "scene/texturematerial.h"

#include <assimp/Exporter.hpp>
#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using SceneFileLoaderTest = SceneImportTest;

long countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return std::count(lines.begin(), lines.end(), line);
}

TEST_F(SceneFileLoaderTest, NodeWithTwoMeshesGetsNoneButItsChildrenAreImported)
{
    // A node takes at most one mesh. With two it gets neither, and no material, but the import
    // still goes on to its children.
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

TEST_F(SceneFileLoaderTest, ArmatureCorrectsOnlyWhatFollowsIt)
{
    const Import scene = importFile("nodes/armature.gltf");
    ASSERT_THAT(scene.lines, IsEmpty());
    SceneObject* root = scene.root.get();
    // glm multiplies on the right, so this is translate * scale: a point is doubled first and then
    // moved by 2 along z.
    const glm::mat4 armature = glm::scale(glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 2.0f}), glm::vec3(2.0f));
    // The inverse moves by -2 along z and then halves. For "After", placed at (3, 0, 0), the
    // origin so ends at (1.5, 0, -1).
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
    // The correction is kept beside the local transform and not multiplied into it, so the file's
    // offset of 0.5 is found unchanged.
    expectMatrixNear(body->_localTransform, glm::translate(glm::mat4(1.0f), {0.0f, 0.5f, 0.0f}));
}

TEST_F(SceneFileLoaderTest, MeshKeepsVerticesTextureCoordinatesTrianglesAndBounds)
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
    EXPECT_EQ(geometry.boundsMin, glm::vec3(-3, 0, -1));
    // A maximum that started at 0 would stay there in x and give 0 in place of -1.
    EXPECT_EQ(geometry.boundsMax, glm::vec3(-1, 2, 0)); // every x negative, so is the largest
    EXPECT_FALSE(quad->skinned);
}

TEST_F(SceneFileLoaderTest, FacesThatAreNoTrianglesAreLeftOut)
{
    // Vertices 3 and 4 belong to the two-point face. The triangle after it still refers to 5, 6
    // and 7, so leaving a face out does not renumber the vertices.
    const Import scene = importFile("geometry/mixed.obj");
    const SceneObject* mixed = named(scene.root.get(), "Mixed");
    ASSERT_NE(mixed, nullptr);

    // The line's two indices would shift every later triangle of the merged scene mesh.
    EXPECT_THAT(mixed->_geometry.indices, ElementsAre(0u, 1u, 2u, 5u, 6u, 7u));
    EXPECT_THAT(scene.lines,
                ElementsAre("Error: Mesh Mixed in " + dataPath("geometry/mixed.obj")
                            + " has 1 faces that are no triangles of its own vertices; they are left out."));
}

TEST_F(SceneFileLoaderTest, FacesOnVerticesThatAreNoFiniteNumbersAreLeftOut)
{
    const Import scene = importFile("geometry/notfinite.obj");
    const SceneObject* spiked = named(scene.root.get(), "Spiked");
    ASSERT_NE(spiked, nullptr);

    EXPECT_THAT(spiked->_geometry.indices, ElementsAre(0u, 1u, 2u));
    // The bounds come from finite positions. One infinite coordinate taken in would stretch the
    // box without limit, and a NaN makes comparisons false, so the outcome would hang on the
    // vertex order.
    EXPECT_EQ(spiked->_geometry.boundsMin, glm::vec3(0, 0, 0));
    EXPECT_EQ(spiked->_geometry.boundsMax, glm::vec3(1, 1, 0));
    EXPECT_THAT(scene.lines, ElementsAre("Error: Mesh Spiked in " + dataPath("geometry/notfinite.obj")
                                         + " has 2 faces on vertices whose positions are not finite numbers;"
                                           " they are left out."));
}

TEST_F(SceneFileLoaderTest, MeshWithoutNormalsTextureCoordinatesOrColoursGetsDefaults)
{
    const Import scene = importFile("geometry/bare.xgl");
    const SceneObject* mesh = nullptr;
    scene.root->traverse([&](SceneObject* object) {
        if (object->_hasMesh) {
            mesh = object;
        }
    });
    ASSERT_NE(mesh, nullptr);

    // The two spaces after "Mesh" stand around the missing name. Missing texture coordinates and
    // colours are filled in without a line of their own.
    EXPECT_THAT(scene.lines, ElementsAre("Error: Mesh  in " + dataPath("geometry/bare.xgl")
                                         + " has no normals; every vertex gets the normal (0, 1, 0)."));
    EXPECT_THAT(mesh->_geometry.normals, ElementsAre(glm::vec3(0, 1, 0), glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)));
    EXPECT_THAT(mesh->_geometry.uvs, ::testing::Each(glm::vec2(0, 0)));
    // A material that states no colour at all: opaque red, no specular.
    const auto material = std::dynamic_pointer_cast<ColorMaterial>(mesh->_material);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->_diffuseColor, glm::vec4(1, 0, 0, 1));
    // The third coefficient is the specular one. The first two are the same as for a material that
    // does state its colours.
    EXPECT_EQ(material->_materialCoefficients, glm::vec3(0.2f, 0.9f, 0.0f));
    EXPECT_EQ(material->_specularAlpha, 1.0f);
    EXPECT_EQ(material->_shader, getShader("phongPhong"));
}

TEST_F(SceneFileLoaderTest, ColourMaterialTakesDiffuseAndTwiceTheSpecularRed)
{
    const Import scene = importFile("material/colour.obj");
    ASSERT_THAT(scene.lines, IsEmpty());
    const auto material = std::dynamic_pointer_cast<ColorMaterial>(named(scene.root.get(), "Thing")->_material);
    ASSERT_NE(material, nullptr);

    EXPECT_EQ(material->_diffuseColor, glm::vec4(0, 1, 0, 1));
    // A specular red of 0.75 doubled gives 1.5, so the coefficient may exceed 1 and is not
    // clamped.
    EXPECT_EQ(material->_materialCoefficients, glm::vec3(0.2f, 0.9f, 1.5f));
    EXPECT_EQ(material->_specularAlpha, 1.0f);
    EXPECT_EQ(material->_shader, getShader("phongPhong"));
}

struct ShadowCase {
    std::string file;
    bool shadow;
};

// Adds the parameter through WithParamInterface, since SceneImportTest already brings in
// ::testing::Test and TestWithParam would bring it in a second time.
class SceneFileLoaderShadowTest : public SceneImportTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(SceneFileLoaderShadowTest, OnlyAnUpperCaseNoshadowInTheNameClearsTheShadowFlag)
{
    const Import scene = importFile("material/" + GetParam().file);
    const SceneObject* thing = named(scene.root.get(), "Thing");
    ASSERT_NE(thing, nullptr);
    ASSERT_NE(thing->_material, nullptr);
    EXPECT_EQ(thing->_material->_shadow, GetParam().shadow);
}

// fileStem makes the case names out of the files. GoogleTest demands unique names, so a further
// case needs a file stem not used yet.
INSTANTIATE_TEST_SUITE_P(Names, SceneFileLoaderShadowTest,
                         ::testing::Values(ShadowCase{"shadowless.obj", false}, ShadowCase{"lowercase.obj", true},
                                           ShadowCase{"colour.obj", true}),
                         fileStem<ShadowCase>);

// The show's own files keep textures that stop at their edges and the alpha test their
// textures call for; a model the import step brought in wraps each way, and is cut or not,
// as its material says. The texture has a texel clear through, which the alpha test cuts.
TEST_F(SceneFileLoaderTest, ModelBroughtInWrapsAndTakesAlphaAsItsMaterialSays)
{
    struct Case {
        std::string name;
        bool broughtIn;
        std::optional<int> across; // aiTextureMapMode, none when the material does not say
        std::optional<int> along;
        std::string alphaMode;
        TextureWrap wrap;
        TextureWrap wrapT;
        bool opaque; // drawn whole, by the program without the alpha test
    };
    // The first case states mirroring and OPAQUE yet expects clamping and the alpha test: without
    // the mark the material's word counts for nothing. In the marked cases an unset mode means
    // Repeat, and MASK and BLEND both end in the alpha test; OPAQUE alone drops it.
    const std::vector<Case> cases{
        {"own file", false, aiTextureMapMode_Mirror, aiTextureMapMode_Wrap, "OPAQUE", TextureWrap::ClampToEdge,
         TextureWrap::ClampToEdge, false},
        {"mirrored across, clamped along", true, aiTextureMapMode_Mirror, aiTextureMapMode_Clamp, "OPAQUE",
         TextureWrap::MirroredRepeat, TextureWrap::ClampToEdge, true},
        {"unsaid", true, std::nullopt, std::nullopt, "MASK", TextureWrap::Repeat, TextureWrap::Repeat, false},
        {"blended", true, aiTextureMapMode_Clamp, aiTextureMapMode_Mirror, "BLEND", TextureWrap::ClampToEdge,
         TextureWrap::MirroredRepeat, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assimp::Importer reader;
        ASSERT_NE(reader.ReadFile(dataPath("material/cutout.obj"), 0), nullptr);
        // Takes the scene over from the importer, which gives a model that can be changed. The
        // reader no longer frees it, so it is deleted by hand after the export.
        aiScene* model = reader.GetOrphanedScene();
        for (unsigned int m = 0; m < model->mNumMaterials; ++m) {
            aiMaterial& material = *model->mMaterials[m];
            // Without a value no key is added, which differs from stating a default: the import
            // then has to choose the mode itself.
            if (c.across) {
                material.AddProperty(&*c.across, 1, AI_MATKEY_MAPPINGMODE_U_DIFFUSE(0));
            }
            if (c.along) {
                material.AddProperty(&*c.along, 1, AI_MATKEY_MAPPINGMODE_V_DIFFUSE(0));
            }
            const aiString alphaMode(c.alphaMode);
            material.AddProperty(&alphaMode, AI_MATKEY_GLTF_ALPHAMODE);
        }
        // The mark has to be on the model before the export, or the file read back below would
        // lack it.
        if (c.broughtIn) {
            modelanswer::markBroughtIn(*model);
        }
        // The assbin format carries the material properties along, so the import sees what was set
        // above. Each round uses the same path and replaces the file of the round before.
        const std::string path = (stage() / "wrapped.assbin").string();
        Assimp::Exporter writer;
        ASSERT_EQ(writer.Export(model, "assbin", path), AI_SUCCESS);
        delete model;

        const Import scene = importPath(path);
        SceneObject* mesh = nullptr;
        scene.root->traverse([&mesh](SceneObject* object) {
            if (mesh == nullptr && object->_hasMesh) {
                mesh = object;
            }
        });
        ASSERT_NE(mesh, nullptr);
        const auto* textured = dynamic_cast<const TextureMaterial*>(mesh->_material.get());
        ASSERT_NE(textured, nullptr);
        EXPECT_EQ(textured->_texture->_params.wrap, c.wrap);
        // An unset wrapT means the same mode as wrap, so either way of storing equal modes passes.
        EXPECT_EQ(textured->_texture->_params.wrapT.value_or(textured->_texture->_params.wrap), c.wrapT);
        EXPECT_EQ(textured->_opaque, c.opaque);

        const Offscreen target(8, 8);
        // Building, posing, uploading and drawing follow in this order, with the target created
        // first so there is something to draw into. 8 by 8 pixels will do, because draw counts are
        // compared and not colours.
        SceneRenderer renderer(*scene.root);
        ASSERT_TRUE(renderer.built());
        renderer.pose(0.0f);
        renderer.upload();
        renderer.draw({glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, -100.0f, 100.0f), glm::vec3(0.0f, 0.0f, 50.0f)});
        const DrawCounts drawn = renderer.gpu().drawn();
        // The one mesh must be counted in exactly one of the two groups, which ties the material's
        // _opaque flag to the way it is really drawn.
        EXPECT_EQ(drawn.opaque, c.opaque ? 1u : 0u);
        EXPECT_EQ(drawn.cutout, c.opaque ? 0u : 1u);
    }
}

TEST_F(SceneFileLoaderTest, BonesWithoutAnArmatureAreSkippedAndTheMeshStaysRigid)
{
    // The model has a bone but no Armature. The weights have to go together with the bone, as a
    // mesh marked as skinned would refer to bones that do not exist.
    const Import scene = importFile("skin/noarmature.gltf");
    const SceneObject* mesh = named(scene.root.get(), "Loose");
    ASSERT_NE(mesh, nullptr);

    EXPECT_THAT(scene.lines, ElementsAre(AllOf(HasSubstr("Bone Lonely"), HasSubstr(dataPath("skin/noarmature.gltf")),
                                               HasSubstr("no Armature"))));
    EXPECT_TRUE(mesh->_hasMesh);
    EXPECT_FALSE(mesh->skinned);
    EXPECT_THAT(mesh->boneWeights, IsEmpty());
    EXPECT_THAT(boneNames, IsEmpty());
}

TEST_F(SceneFileLoaderTest, BoneOutsideTheArmatureIsSkippedAndTheOthersStay)
{
    const Import scene = importFile("skin/stray.gltf"); // bones Stray (outside), Kept (inside)
    const SceneObject* mesh = named(scene.root.get(), "Partial");
    ASSERT_NE(mesh, nullptr);

    EXPECT_THAT(scene.lines, ElementsAre(AllOf(HasSubstr("Bone Stray"), HasSubstr(dataPath("skin/stray.gltf")),
                                               HasSubstr("matches nothing below the Armature"))));
    EXPECT_THAT(boneNames, ElementsAre("Kept"));
    EXPECT_FALSE(named(scene.root.get(), "Stray")->skinned);
    EXPECT_TRUE(armatureNamed(scene.root.get(), "Kept")->_isBone);
    EXPECT_TRUE(mesh->skinned);
    // The weight of 0.5 for Kept stays 0.5; what the skipped bone leaves open is not made up by
    // scaling to 1.
    EXPECT_THAT(mesh->boneWeights, ::testing::Each(weightsOf({0.5f})));
}

TEST_F(SceneFileLoaderTest, BoneIsTheNodeOfItsWholeName)
{
    // A search that accepted a name merely beginning with "Hip" would stop at HipMesh, which comes
    // first, and make the mesh a bone.
    const Import scene = importFile("skin/likenamed.gltf"); // HipMesh comes before the bone Hip
    ASSERT_THAT(scene.lines, IsEmpty());

    EXPECT_TRUE(armatureNamed(scene.root.get(), "Hip")->_isBone);
    EXPECT_FALSE(armatureNamed(scene.root.get(), "HipMesh")->_isBone);
    EXPECT_TRUE(named(scene.root.get(), "HipMesh")->skinned);
}

TEST_F(SceneFileLoaderTest, ChannelsBecomeTracksInSecondsOnTheirBones)
{
    const Import scene = importFile("animation/clips.gltf");
    SceneObject* root = scene.root.get();

    const ArmatureObject* elbow = armatureNamed(root, "Elbow");
    ASSERT_NE(elbow, nullptr);
    ASSERT_EQ(elbow->_animations.size(), 2u);
    // Tracks are filed by clip name on the bone they move, so one bone can hold several, each with
    // its own times.
    const AnimationTrack& wave = elbow->_animations.at("Wave");
    EXPECT_THAT(wave.times, ElementsAre(0.0f, 0.5f, 1.25f));
    ASSERT_EQ(wave.keys.size(), 3u);
    EXPECT_EQ(wave.keys[1].position, glm::vec3(1, 2, 3));
    // A quarter turn about y has the quaternion (0, sin 45°, 0, cos 45°); both values are the root
    // of 0.5, about 0.7071.
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(wave.keys[1].rotation.x, 0.0f, 1e-6f);
    EXPECT_NEAR(wave.keys[1].rotation.y, half, 1e-6f);
    EXPECT_NEAR(wave.keys[1].rotation.z, 0.0f, 1e-6f);
    EXPECT_NEAR(wave.keys[1].rotation.w, half, 1e-6f);
    EXPECT_EQ(wave.keys[1].angles, eulerAngles(wave.keys[1].rotation));
    // Near a quarter turn an arcsine is steep: an error of 1e-7 in its argument becomes about
    // 4.5e-4 in the angle. The tolerance of 1e-3 leaves room for that.
    EXPECT_NEAR(wave.keys[1].angles.y, glm::half_pi<float>(), 1e-3f);
    EXPECT_EQ(wave.keys[1].scale, 1.0f);
    const AnimationTrack& idle = elbow->_animations.at("Idle");
    EXPECT_THAT(idle.times, ElementsAre(0.0f, 2.0f));
    EXPECT_EQ(idle.keys[0].position, glm::vec3(7, 7, 7));

    // Leg: rotation key 1 at 0.75 s against position key 1 at 1 s; the position time wins.
    const AnimationTrack& leg = armatureNamed(root, "Leg")->_animations.at("Wave");
    EXPECT_THAT(leg.times, ElementsAre(0.0f, 1.0f));
    // Rotations are paired by index: key 1 keeps its value although its own time was 0.75 s.
    EXPECT_NEAR(leg.keys[1].rotation.y, half, 1e-6f);
    // Hand: scaling keys are checked and otherwise ignored.
    EXPECT_EQ(armatureNamed(root, "Hand")->_animations.at("Wave").keys.size(), 2u);
    // Foot: 2 position against 3 rotation keys, read in pairs up to the position keys.
    const AnimationTrack& foot = armatureNamed(root, "Foot")->_animations.at("Wave");
    // Surplus rotation keys are simply not reached, as the pairs end with the positions. With
    // fewer rotations a position would have no partner, as with Toe below.
    EXPECT_THAT(foot.times, ElementsAre(0.0f, 1.0f));
    EXPECT_EQ(foot.keys[1].position, glm::vec3(1, 0, 0));
    EXPECT_NEAR(foot.keys[1].rotation.y, half, 1e-6f);
    // Toe: 3 position against 2 rotation keys, skipped whole.
    EXPECT_THAT(armatureNamed(root, "Toe")->_animations, IsEmpty());
}

TEST_F(SceneFileLoaderTest, AnimationProblemsAreReportedOneLineEach)
{
    const Import scene = importFile("animation/clips.gltf");
    const std::string file = dataPath("animation/clips.gltf");

    EXPECT_EQ(countOf(scene.lines, "Error: Position and rotation timings do not match."), 2); // Leg, Foot
    EXPECT_EQ(countOf(scene.lines, "Error: Invalid animaion keys."), 2);                      // Foot, Toe
    // Hand scales by 1.05, 1.06, 0.94, (0.945, 1.0555), (0.9, 1.2) and 1: three keys round off 1.
    EXPECT_EQ(countOf(scene.lines, "Error: Scaling in animation not supported"), 3);
    EXPECT_THAT(scene.lines, Contains(AllOf(HasSubstr("Channel Toe of animation Wave in " + file),
                                            HasSubstr("3 position and 2 rotation keys; it is skipped"))));
    EXPECT_THAT(scene.lines, Contains(AllOf(HasSubstr("Channel Ghost of animation Wave in " + file),
                                            HasSubstr("matches nothing below the Armature"))));
    // The sum closes the list: 2 timing lines, 2 key lines, 3 for scaling, 1 for Toe and 1 for
    // Ghost make 9, so an unexpected extra line fails here.
    EXPECT_EQ(scene.lines.size(), 9u);
}

TEST_F(SceneFileLoaderTest, AnimationWithoutTicksPerSecondIsSkipped)
{
    // Key times are counted in ticks, and seconds come from dividing by the ticks per second. A
    // rate of 0 gives no valid time, so the bone gets no track at all.
    const Import scene = importFile("animation/zeroticks.x");
    const ArmatureObject* bone = armatureNamed(scene.root.get(), "Bone");
    ASSERT_NE(bone, nullptr);

    EXPECT_THAT(scene.lines, ElementsAre(AllOf(HasSubstr("Animation Limp in " + dataPath("animation/zeroticks.x")),
                                               HasSubstr("no ticks per second"))));
    EXPECT_THAT(bone->_animations, IsEmpty());
}

} // namespace
