/*
 * Imports small model files and checks the materials that come out: their texture or colour,
 * coefficients, shadow flag, wrapping and alpha handling. An import yields a scene root and the
 * lines logged on the way. The texture tests find a material through its node and read the image
 * back from GL, so they judge what the driver holds, not what the importer claims. Unusable images
 * share one expectation, an 8 by 8 placeholder plus a message naming the fault. The last test
 * writes its own models, imports them and counts the draws they cause.
 */
#include "sceneimporttesting.h"

#include "offscreen.h"

#include "draw/scenerenderer.h"
#include "engine/shader.h"
#include "engine/texture2dbl.h"
#include "scene/colormaterial.h"
#include "scene/modelanswer.h"
#include "scene/texturematerial.h"

#include <assimp/Exporter.hpp>
#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

#include <cstdint>
#include <fstream>
#include <ostream>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using SceneImportMaterialTest = SceneImportTest;

// Both colours must stay above placeholderStart: objects in one source file are initialised in
// order of definition, and concat copies these two while the program starts.
const std::vector<std::uint8_t> magenta{255, 0, 255, 255};
const std::vector<std::uint8_t> black{0, 0, 0, 255};

std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Three texels of the placeholder's first row: two magenta, then black.
const std::vector<std::uint8_t> placeholderStart = concat({magenta, magenta, black});

// Asks for level 0 by texture name, so no binding is disturbed. A query that GL rejects leaves
// value untouched and the result is 0.
GLint levelParameter(GLuint texture, GLenum name)
{
    GLint value = 0;
    glGetTextureLevelParameteriv(texture, 0, name, &value);
    return value;
}

// Level 0 as GL holds it, one byte per channel, rows packed tightly.
std::vector<std::uint8_t> levelBytes(GLuint texture, GLenum format, std::size_t channels)
{
    // Width times height times channels, so the 3 by 2 one-channel image needs 6 bytes and a 2 by
    // 2 RGBA image 16. The channel count has to agree with the format passed in, since GL writes
    // by format.
    const auto size = static_cast<std::size_t>(levelParameter(texture, GL_TEXTURE_WIDTH))
                      * static_cast<std::size_t>(levelParameter(texture, GL_TEXTURE_HEIGHT)) * channels;
    std::vector<std::uint8_t> bytes(size);
    // With the default alignment of 4, a row of three one-byte texels would be padded to 4 bytes:
    // the second row would start at byte 4, not 3, and the data would no longer fit the 6 bytes
    // reserved.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(texture, 0, format, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bytes.size()), bytes.data());
    // Pixel store settings belong to the context, not to this call, so GL's default of 4 is put
    // back for whatever reads pixels next.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return bytes;
}

// Null means either that no node is called Thing or that its material is of another type; callers
// assert on the one result. The traversal does not stop at a match, so with several such nodes the
// last one visited counts. The returned pointer shares ownership of the material.
std::shared_ptr<TextureMaterial> textureMaterialOf(const SceneImportTest::Import& scene)
{
    const SceneObject* thing = nullptr;
    scene.root->traverse([&](SceneObject* object) {
        if (object->_name == "Thing") {
            thing = object;
        }
    });
    return thing == nullptr ? nullptr : std::dynamic_pointer_cast<TextureMaterial>(thing->_material);
}

// One imported file and what its texture must look like in GL.
struct TextureCase {
    std::string file;
    GLenum internalFormat;
    GLint width;
    GLint height;
    std::vector<std::uint8_t> firstBytes; // in the texture's own layout: RED or RGBA
    // The whole log of the import, in order; an empty list demands that nothing was logged.
    std::vector<std::string> lines;
};

// googletest prints a parameter through this operator, so a failure names the file instead of
// dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TextureCase& c)
{
    return out << c.file;
}

class SceneImportTextureTest : public SceneImportTest, public ::testing::WithParamInterface<TextureCase> {};

TEST_P(SceneImportTextureTest, TexturedMaterialCarriesAResidentTextureOfTheRightFormat)
{
    // The reference stays valid for the whole test, as googletest owns the parameter.
    const TextureCase& expected = GetParam();
    const Import scene = importFile("material/" + expected.file);
    const auto material = textureMaterialOf(scene);
    // These two stop the test, because the checks below dereference both pointers.
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->_texture, nullptr);
    const Texture2DBL& texture = *material->_texture;

    EXPECT_THAT(scene.lines, ElementsAreArray(expected.lines));
    EXPECT_EQ(levelParameter(texture._id, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(expected.internalFormat));
    EXPECT_EQ(levelParameter(texture._id, GL_TEXTURE_WIDTH), expected.width);
    EXPECT_EQ(levelParameter(texture._id, GL_TEXTURE_HEIGHT), expected.height);
    // GL_R8 is read back as one byte per texel, the other format in the table as four, which
    // matches the layout firstBytes is written in.
    const bool oneChannel = expected.internalFormat == GL_R8;
    const std::vector<std::uint8_t> bytes = levelBytes(texture._id, oneChannel ? GL_RED : GL_RGBA, oneChannel ? 1 : 4);
    // Guards the iterator arithmetic below, which would run past the end if the texture were
    // smaller than the expected prefix.
    ASSERT_GE(bytes.size(), expected.firstBytes.size());
    // Only a prefix is compared. For rgba.obj it is the whole image, 16 bytes; for a placeholder
    // it is 12 of 8 * 8 * 4 = 256 bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.firstBytes.size())),
              expected.firstBytes);
    // A zero handle names no texture, and asking GL about its residency would be an error, so the
    // test ends here in that case.
    ASSERT_NE(texture._handle, 0u);
    EXPECT_TRUE(glIsTextureHandleResidentARB(texture._handle));
    // Textured materials are expected without any specular part: both this value and the third
    // coefficient are 0, whereas the colour material further down has 1 and 1.5.
    EXPECT_EQ(material->_specularAlpha, 0.0f);
    EXPECT_EQ(material->_materialCoefficients, glm::vec3(0.2f, 0.9f, 0.0f));
    EXPECT_EQ(material->_shader, getShader("phongPhong"));
}

// The fixed line for every unusable texture, then what is wrong with this one.
std::vector<std::string> unsupported(const std::string& texture, const std::string& fault)
{
    return {"ERROR: This texture is not supported.",
            "Texture ./assets/textures/" + texture + " " + fault + "; a placeholder is used."};
}

// The last argument supplies the name of each case, and googletest insists that names within a
// suite are unique. The refused path in escape.obj logs a single line of its own, so it does not
// go through unsupported().
INSTANTIATE_TEST_SUITE_P(
    Images, SceneImportTextureTest,
    ::testing::Values(
        // Four channels: sRGB colour with alpha, the file's texels unchanged.
        TextureCase{"rgba.obj",
                    GL_SRGB8_ALPHA8,
                    2,
                    2,
                    concat({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}}),
                    {}},
        // One channel, three texels a row: one byte per texel, no row mixed into the next.
        TextureCase{"grey.obj", GL_R8, 3, 2, {10, 20, 30, 40, 50, 60}, {}},
        // ".." that stays inside the texture folder is fine.
        TextureCase{"inner.obj", GL_SRGB8_ALPHA8, 2, 2, {255, 0, 0, 255}, {}},
        // Several diffuse textures: the first is used.
        TextureCase{"layered.x",
                    GL_SRGB8_ALPHA8,
                    2,
                    2,
                    {255, 0, 0, 255},
                    {"ERROR: Multiple Textures on one object not supported."}},
        TextureCase{"rgb.obj", GL_SRGB8_ALPHA8, 8, 8, placeholderStart,
                    unsupported("rgb.png", "has 3 channels, not 1 or 4")},
        TextureCase{"missing.obj", GL_SRGB8_ALPHA8, 8, 8, placeholderStart, unsupported("missing.png", "is missing")},
        TextureCase{"broken.obj", GL_SRGB8_ALPHA8, 8, 8, placeholderStart,
                    unsupported("broken.png", "cannot be decoded (unknown image type)")},
        // ../escaped.png exists, yet lies outside the texture folder.
        TextureCase{"escape.obj",
                    GL_SRGB8_ALPHA8,
                    8,
                    8,
                    placeholderStart,
                    {"Error: Texture path ../escaped.png leaves ./assets/textures/; it is refused and a "
                     "placeholder is used."}}),
    fileStem<TextureCase>);

TEST_F(SceneImportMaterialTest, ImageWiderThanGLTexturesGetsThePlaceholder)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The limit depends on the driver. Where 40000 texels fit, no placeholder is due, so the test
    // is skipped instead of failing.
    if (largest >= 40000) {
        GTEST_SKIP() << "this driver takes textures of 40000 texels";
    }
    const Import scene = importFile("material/wide.obj");
    const auto material = textureMaterialOf(scene);
    ASSERT_NE(material, nullptr);

    // The message quotes the limit of the running driver, hence the text is built from the value
    // just queried.
    EXPECT_THAT(scene.lines, ElementsAreArray(unsupported("wide.png", "is larger than the " + std::to_string(largest)
                                                                          + " texels a side GL holds")));
    EXPECT_EQ(levelParameter(material->_texture->_id, GL_TEXTURE_WIDTH), 8);
}

TEST_F(SceneImportMaterialTest, AbsoluteTexturePathIsRefused)
{
    // The path points inside the texture folder, so what is being refused is the absolute form
    // itself, not the place it leads to. It is known only at run time, which is why the model is
    // written here.
    const std::filesystem::path image = stage() / "assets" / "textures" / "rgba.png";
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the import opens them.
    std::ofstream(stage() / "absolute.obj") << "mtllib absolute.mtl_\no Thing\nusemtl Abs\n"
                                               "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n";
    std::ofstream(stage() / "absolute.mtl_") << "newmtl Abs\nmap_Kd " << image.string() << "\n";

    const Import scene = importPath((stage() / "absolute.obj").string());
    const auto material = textureMaterialOf(scene);
    ASSERT_NE(material, nullptr);

    EXPECT_THAT(scene.lines, ElementsAre("Error: Texture path " + image.string()
                                         + " leaves ./assets/textures/; it is refused and a placeholder is used."));
    // The width tells the two images apart: the placeholder is 8 texels wide, the image in the
    // rgba.obj case 2.
    EXPECT_EQ(levelParameter(material->_texture->_id, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(levelBytes(material->_texture->_id, GL_RGBA, 4).front(), 255);
}

// An image that several materials of a file name is read once, yet every material still
// gets a texture of its own; a missing one is reported for each material that names it.
TEST_F(SceneImportMaterialTest, MaterialsNamingOneImageEachGetATextureOfTheirOwn)
{
    const Import scene = importFile("material/repeated.obj");
    // Gives null for a node whose material is not textured. The node itself must exist, as the
    // result of named() is dereferenced at once.
    const auto textureOf = [&](const std::string& name) {
        const auto material = std::dynamic_pointer_cast<TextureMaterial>(named(scene.root.get(), name)->_material);
        return material ? material->_texture : nullptr;
    };
    const std::shared_ptr<Texture2DBL> first = textureOf("First");
    const std::shared_ptr<Texture2DBL> second = textureOf("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // Distinct names and handles with equal bytes show two GL textures made from one image, not
    // one texture shared by two materials.
    EXPECT_NE(first->_id, second->_id);
    EXPECT_NE(first->_handle, second->_handle);
    EXPECT_EQ(levelBytes(first->_id, GL_RGBA, 4), levelBytes(second->_id, GL_RGBA, 4));
    EXPECT_EQ(levelBytes(first->_id, GL_RGBA, 4).back(), 128);
    // Two materials name the missing image, so the two-line report is expected twice, four lines
    // in all.
    std::vector<std::string> lines = unsupported("missing.png", "is missing");
    // A separate copy is needed because a vector must not be given iterators into itself as the
    // range to insert.
    const std::vector<std::string> once = lines;
    lines.insert(lines.end(), once.begin(), once.end());
    EXPECT_THAT(scene.lines, ElementsAreArray(lines));
    EXPECT_EQ(levelParameter(textureOf("Gone")->_id, GL_TEXTURE_WIDTH), 8);
    // Compares the shared pointers, so even placeholders must be separate objects.
    EXPECT_NE(textureOf("Gone"), textureOf("AlsoGone"));
}

TEST_F(SceneImportMaterialTest, ColourMaterialTakesDiffuseAndTwiceTheSpecularRed)
{
    const Import scene = importFile("material/colour.obj");
    ASSERT_THAT(scene.lines, IsEmpty());
    const auto material = std::dynamic_pointer_cast<ColorMaterial>(named(scene.root.get(), "Thing")->_material);
    ASSERT_NE(material, nullptr);

    // Diffuse arrives as opaque green. The 1.5 below is the doubled specular red, which stands for
    // 0.75 before doubling.
    EXPECT_EQ(material->_diffuseColor, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(material->_materialCoefficients, glm::vec3(0.2f, 0.9f, 1.5f));
    EXPECT_EQ(material->_specularAlpha, 1.0f);
    EXPECT_EQ(material->_shader, getShader("phongPhong"));
}

// A model file and the shadow flag its material must end up with.
struct ShadowCase {
    std::string file;
    bool shadow;
};

class SceneImportShadowTest : public SceneImportTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(SceneImportShadowTest, OnlyAnUpperCaseNoshadowInTheNameClearsTheShadowFlag)
{
    const Import scene = importFile("material/" + GetParam().file);
    const SceneObject* thing = named(scene.root.get(), "Thing");
    ASSERT_NE(thing, nullptr);
    ASSERT_NE(thing->_material, nullptr);
    EXPECT_EQ(thing->_material->_shadow, GetParam().shadow);
}

// colour.obj serves as the plain case, and lowercase.obj shows that the match is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Names, SceneImportShadowTest,
                         ::testing::Values(ShadowCase{"shadowless.obj", false}, ShadowCase{"lowercase.obj", true},
                                           ShadowCase{"colour.obj", true}),
                         fileStem<ShadowCase>);

// The show's own files keep textures that stop at their edges and the alpha test their
// textures call for; a model the import step brought in wraps each way, and is cut or not,
// as its material says. The texture has a texel clear through, which the alpha test cuts.
TEST_F(SceneImportMaterialTest, ModelBroughtInWrapsAndTakesAlphaAsItsMaterialSays)
{
    struct Case {
        std::string name;
        // Decides whether the model is marked before it is written; otherwise the import treats it
        // as one of the show's own.
        bool broughtIn;
        // Across is the U direction and is checked against wrap, along is V and is checked against
        // wrapT.
        std::optional<int> across; // aiTextureMapMode, none when the material does not say
        std::optional<int> along;
        std::string alphaMode;
        TextureWrap wrap;
        TextureWrap wrapT;
        bool opaque; // drawn whole, by the program without the alpha test
    };
    // The first row asks for mirroring and OPAQUE yet must get clamping and the alpha test, since
    // an unmarked file's wishes are ignored. In the marked rows an unsaid mode becomes Repeat, and
    // both MASK and BLEND end up cut out.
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
        // Takes the scene away from the reader so that it can be edited; from here on the test
        // owns it and has to delete it.
        aiScene* model = reader.GetOrphanedScene();
        for (unsigned int m = 0; m < model->mNumMaterials; ++m) {
            aiMaterial& material = *model->mMaterials[m];
            if (c.across) {
                material.AddProperty(&*c.across, 1, AI_MATKEY_MAPPINGMODE_U_DIFFUSE(0));
            }
            if (c.along) {
                material.AddProperty(&*c.along, 1, AI_MATKEY_MAPPINGMODE_V_DIFFUSE(0));
            }
            const aiString alphaMode(c.alphaMode);
            material.AddProperty(&alphaMode, AI_MATKEY_GLTF_ALPHAMODE);
        }
        if (c.broughtIn) {
            // Has to happen before the export, because the mark reaches the importer only through
            // the written file.
            modelanswer::markBroughtIn(*model);
        }
        // Each round overwrites the same file, so a case sees only its own model.
        const std::string path = (stage() / "wrapped.assbin").string();
        Assimp::Exporter writer;
        ASSERT_EQ(writer.Export(model, "assbin", path), AI_SUCCESS);
        delete model;

        const Import scene = importPath(path);
        SceneObject* mesh = nullptr;
        scene.root->traverse([&mesh](SceneObject* object) {
            // Keeps the first node that has a mesh, as the traversal goes on to the end.
            if (mesh == nullptr && object->_hasMesh) {
                mesh = object;
            }
        });
        ASSERT_NE(mesh, nullptr);
        const auto* textured = dynamic_cast<const TextureMaterial*>(mesh->_material.get());
        ASSERT_NE(textured, nullptr);
        EXPECT_EQ(textured->_texture->_params.wrap, c.wrap);
        // An empty wrapT means the same mode as across, so the comparison falls back to wrap.
        EXPECT_EQ(textured->_texture->_params.wrapT.value_or(textured->_texture->_params.wrap), c.wrapT);
        EXPECT_EQ(textured->_opaque, c.opaque);

        // The renderer needs something to draw into; the counts are what matters, so 8 by 8 pixels
        // are enough.
        const Offscreen target(8, 8);
        SceneRenderer renderer(*scene.root);
        ASSERT_TRUE(renderer.built());
        // Pose first, then upload, then draw, so that the frame drawn is the one posed here.
        renderer.pose(0.0f);
        renderer.upload();
        renderer.draw({glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, -100.0f, 100.0f), glm::vec3(0.0f, 0.0f, 50.0f)});
        const DrawCounts drawn = renderer.gpu().drawn();
        // Exactly one draw is expected, in one group or the other. Checking both counts also
        // catches a mesh drawn twice or not at all.
        EXPECT_EQ(drawn.opaque, c.opaque ? 1u : 0u);
        EXPECT_EQ(drawn.cutout, c.opaque ? 0u : 1u);
    }
}

} // namespace
