#include "sceneimporttesting.h"

#include "engine/shader.h"
#include "engine/texture2dbl.h"
#include "scene/texturematerial.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <fstream>
#include <ostream>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using SceneTextureTest = SceneImportTest;

// RGBA order, four bytes a texel, as levelBytes returns a four-channel texture. Both colours must
// stay defined above placeholderStart, which copies them during static initialization; that runs
// in order of definition within a file.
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

// Needs no bound texture. If GL rejects the query, value keeps its 0, so a bad texture name cannot
// pass for a real size.
GLint levelParameter(GLuint texture, GLenum name)
{
    GLint value = 0;
    glGetTextureLevelParameteriv(texture, 0, name, &value);
    return value;
}

// Level 0 as GL holds it, one byte per channel, rows packed tightly.
std::vector<std::uint8_t> levelBytes(GLuint texture, GLenum format, std::size_t channels)
{
    // The 3 by 2 grey image gives 3 * 2 * 1 = 6 bytes, the 2 by 2 colour image 2 * 2 * 4 = 16.
    const auto size = static_cast<std::size_t>(levelParameter(texture, GL_TEXTURE_WIDTH))
                      * static_cast<std::size_t>(levelParameter(texture, GL_TEXTURE_HEIGHT)) * channels;
    std::vector<std::uint8_t> bytes(size);
    // GL pads each packed row to a multiple of 4 by default. A grey row of 3 bytes would then take
    // 4, shifting the second row and overrunning the 6 bytes reserved.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(texture, 0, format, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bytes.size()), bytes.data());
    // Pack alignment is context state that outlasts this call, so GL's default goes back for
    // whoever reads pixels next.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return bytes;
}

// Walks the tree itself because the fixture's named helper is protected. The result is null when
// there is no "Thing" or its material is of another type, so callers assert before using it.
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

// The part of file before its first dot becomes the test's name and must be unique among the
// cases. firstBytes may be just a prefix of the image, whereas lines is compared whole and in
// order: an empty list means the import must print nothing.
struct TextureCase {
    std::string file;
    GLenum internalFormat;
    GLint width;
    GLint height;
    std::vector<std::uint8_t> firstBytes; // in the texture's own layout: RED or RGBA
    std::vector<std::string> lines;
};

// GoogleTest prints the parameter through this, so a failure shows the model file instead of a
// dump of the struct.
std::ostream& operator<<(std::ostream& out, const TextureCase& c)
{
    return out << c.file;
}

class SceneTextureFormatTest : public SceneImportTest, public ::testing::WithParamInterface<TextureCase> {};

TEST_P(SceneTextureFormatTest, TexturedMaterialCarriesAResidentTextureOfTheRightFormat)
{
    const TextureCase& expected = GetParam();
    const Import scene = importFile("material/" + expected.file);
    const auto material = textureMaterialOf(scene);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->_texture, nullptr);
    const Texture2DBL& texture = *material->_texture;

    EXPECT_THAT(scene.lines, ElementsAreArray(expected.lines));
    EXPECT_EQ(levelParameter(texture._id, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(expected.internalFormat));
    EXPECT_EQ(levelParameter(texture._id, GL_TEXTURE_WIDTH), expected.width);
    EXPECT_EQ(levelParameter(texture._id, GL_TEXTURE_HEIGHT), expected.height);
    // Asking for GL_RED keeps a grey texel at one byte. Read as RGBA, the first texel would come
    // back as 10, 0, 0, 255 and no longer match the case's layout.
    const bool oneChannel = expected.internalFormat == GL_R8;
    const std::vector<std::uint8_t> bytes = levelBytes(texture._id, oneChannel ? GL_RED : GL_RGBA, oneChannel ? 1 : 4);
    // Guards the iterator range below, which would run past the end if the texture were smaller
    // than the expected prefix.
    ASSERT_GE(bytes.size(), expected.firstBytes.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.firstBytes.size())),
              expected.firstBytes);
    // Has to stop the test on 0, because asking GL about the residency of an invalid handle is
    // itself a GL error.
    ASSERT_NE(texture._handle, 0u);
    EXPECT_TRUE(glIsTextureHandleResidentARB(texture._handle));
    EXPECT_EQ(material->_specularAlpha, 0.0f);
    EXPECT_EQ(material->_materialCoefficients, glm::vec3(0.2f, 0.9f, 0.0f));
    // Pointer equality: the material must share the cached program, not hold an equal one of its
    // own.
    EXPECT_EQ(material->_shader, getShader("phongPhong"));
}

// The fixed line for every unusable texture, then what is wrong with this one.
std::vector<std::string> unsupported(const std::string& texture, const std::string& fault)
{
    // For "missing.png" and "is missing" the second line reads "Texture
    // ./assets/textures/missing.png is missing; a placeholder is used."
    return {"ERROR: This texture is not supported.",
            "Texture ./assets/textures/" + texture + " " + fault + "; a placeholder is used."};
}

INSTANTIATE_TEST_SUITE_P(
    Images, SceneTextureFormatTest,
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

TEST_F(SceneTextureTest, ImageWiderThanGLTexturesGetsThePlaceholder)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The case needs a driver whose limit is below the image's width; otherwise the image would
    // load and nothing would be refused.
    if (largest >= 40000) {
        GTEST_SKIP() << "this driver takes textures of 40000 texels";
    }
    const Import scene = importFile("material/wide.obj");
    const auto material = textureMaterialOf(scene);
    ASSERT_NE(material, nullptr);

    EXPECT_THAT(scene.lines, ElementsAreArray(unsupported("wide.png", "is larger than the " + std::to_string(largest)
                                                                          + " texels a side GL holds")));
    EXPECT_EQ(levelParameter(material->_texture->_id, GL_TEXTURE_WIDTH), 8);
}

TEST_F(SceneTextureTest, AbsoluteTexturePathIsRefused)
{
    // This image exists in the stage's texture folder, so a refusal can come only from the way the
    // path is written, not from a missing file.
    const std::filesystem::path image = stage() / "assets" / "textures" / "rgba.png";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // import opens it. The object is called Thing because textureMaterialOf looks for that name.
    std::ofstream(stage() / "absolute.obj") << "mtllib absolute.mtl_\no Thing\nusemtl Abs\n"
                                               "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n";
    std::ofstream(stage() / "absolute.mtl_") << "newmtl Abs\nmap_Kd " << image.string() << "\n";

    const Import scene = importPath((stage() / "absolute.obj").string());
    const auto material = textureMaterialOf(scene);
    ASSERT_NE(material, nullptr);

    EXPECT_THAT(scene.lines, ElementsAre("Error: Texture path " + image.string()
                                         + " leaves ./assets/textures/; it is refused and a placeholder is used."));
    EXPECT_EQ(levelParameter(material->_texture->_id, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(levelBytes(material->_texture->_id, GL_RGBA, 4).front(), 255);
}

// An image that several materials of a file name is read once, yet every material still
// gets a texture of its own; a missing one is reported for each material that names it.
TEST_F(SceneTextureTest, MaterialsNamingOneImageEachGetATextureOfTheirOwn)
{
    const Import scene = importFile("material/repeated.obj");
    // The object must exist, as the result of named is dereferenced; a material of another type
    // gives null.
    const auto textureOf = [&](const std::string& name) {
        const auto material = std::dynamic_pointer_cast<TextureMaterial>(named(scene.root.get(), name)->_material);
        return material ? material->_texture : nullptr;
    };
    const std::shared_ptr<Texture2DBL> first = textureOf("First");
    const std::shared_ptr<Texture2DBL> second = textureOf("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    EXPECT_NE(first->_id, second->_id);
    EXPECT_NE(first->_handle, second->_handle);
    EXPECT_EQ(levelBytes(first->_id, GL_RGBA, 4), levelBytes(second->_id, GL_RGBA, 4));
    // Alpha 128 ends the data, as in the rgba.obj case, while the placeholder's known texels are
    // opaque. The equality above is therefore not two placeholders agreeing.
    EXPECT_EQ(levelBytes(first->_id, GL_RGBA, 4).back(), 128);
    std::vector<std::string> lines = unsupported("missing.png", "is missing");
    // A separate copy is needed because a vector may not insert a range of its own elements. Two
    // lines for each of two materials make four.
    const std::vector<std::string> once = lines;
    lines.insert(lines.end(), once.begin(), once.end());
    EXPECT_THAT(scene.lines, ElementsAreArray(lines));
    EXPECT_EQ(levelParameter(textureOf("Gone")->_id, GL_TEXTURE_WIDTH), 8);
    EXPECT_NE(textureOf("Gone"), textureOf("AlsoGone"));
}

} // namespace
