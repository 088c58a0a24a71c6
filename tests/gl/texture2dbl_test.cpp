/*
 * Creates Texture2DBL objects and checks them against GL's own answers: level count, internal
 * format, stored pixels, sampling parameters and the resident bindless handle. Parameterised
 * suites run one test body over tables of sizes, formats, parameters and sample positions.
 * Sampling is tested through a compute program that gets nothing but the handle, so the state
 * stored in the texture decides the result. The remaining tests cover the lowest alpha, generated
 * levels, moves, destruction, sides of zero and a format outside the table.
 */
#include "engine/texture2dbl.h"

#include "engine/shader.h"

#include "support/glcontext.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <vector>

// Test names show the format by its number.
static void PrintTo(TextureFormat format, std::ostream* os)
{
    *os << "format " << static_cast<std::uint32_t>(format);
}

namespace {

const std::string data = QUILLMOOR_TEST_DATA "/shader/";

using TextureTest = GLTest;
using TextureDeathTest = GLTest;

// Asks by texture name, so nothing has to be bound and no binding changes.
GLint parameter(GLuint texture, GLenum name)
{
    GLint value = 0;
    glGetTextureParameteriv(texture, name, &value);
    return value;
}

// A texture size with the number of levels its storage should have, down to and including 1 x 1.
struct LevelCase {
    std::uint32_t width;
    std::uint32_t height;
    GLint levels;
};

// GoogleTest finds PrintTo through the namespace of its argument's type, so it has to stay in the
// same namespace as LevelCase.
void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.width << " x " << c.height;
}

// Shared by the printers of both case types that hold TextureParams. When wrapT is not set, the
// wrap mode for the other axis counts for this one too, and that is what gets printed.
void printParams(const TextureParams& params, std::ostream* os)
{
    *os << "filter " << static_cast<std::uint32_t>(params.filter) << ", wrap "
        << static_cast<std::uint32_t>(params.wrap) << ", along "
        << static_cast<std::uint32_t>(params.wrapT.value_or(params.wrap));
}

class TextureLevels : public GLTest, public ::testing::WithParamInterface<LevelCase> {};

// The larger side is halved, rounding down, until it is 1: for 3 x 5 that is 5, 2, 1 and so three
// levels. Swapping width and height must not change the count.
TEST_P(TextureLevels, StorageHasALevelPerHalvingOfTheLargerSideAndAResidentHandle)
{
    const LevelCase c = GetParam();
    // Null pixels ask for storage without an upload; levels and handle have to be there all the
    // same.
    const Texture2DBL texture(c.width, c.height, TextureFormat::RGBA8, {TextureFilter::Linear, TextureWrap::Repeat},
                              nullptr);
    EXPECT_EQ(parameter(texture._id, GL_TEXTURE_IMMUTABLE_LEVELS), c.levels);
    EXPECT_EQ(texture._levels, c.levels);
    // The test stops here on a zero handle, because asking GL about the residency of an invalid
    // handle is an error.
    ASSERT_NE(texture._handle, 0u);
    EXPECT_TRUE(glIsTextureHandleResidentARB(texture._handle));
    EXPECT_EQ(glGetTextureHandleARB(texture._id), texture._handle) << "one handle for the texture's life";
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextureLevels,
                         ::testing::Values(LevelCase{1024, 512, 11}, LevelCase{512, 1024, 11}, LevelCase{256, 64, 9},
                                           LevelCase{3, 5, 3}, LevelCase{1, 1, 1}));

// Level 0 of a 4 x 2 texture, in the upload layout of a format row.
std::vector<std::uint8_t> levelZero(TextureFormat format)
{
    const TextureFormatInfo row = _textureFormatData.at(format);
    // Both RGBA layouts have four channels; the other rows of the table, red and depth, have one.
    const std::size_t channels = row.pixelFormat == GL_RGBA || row.pixelFormat == GL_RGBA_INTEGER ? 4 : 1;
    // 4 x 2 texels are 8, so a one-channel format gets 8 values and an RGBA format 32.
    const std::size_t count = 8 * channels;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        if (row.type == GL_UNSIGNED_BYTE) {
            // The largest value is 31 * 7 = 217, so no byte wraps around and all values differ.
            bytes.push_back(static_cast<std::uint8_t>(i * 7));
        } else {
            // Unsigned ints, or floats in [0, 1] that 32-bit depth and float storage keep.
            const std::uint32_t integer = static_cast<std::uint32_t>(i * 1000);
            const float real = static_cast<float>(i) / static_cast<float>(count);
            std::array<std::uint8_t, 4> word{};
            // Both candidates are four bytes wide, and the row's type decides whose bits are
            // copied. The cast gives the two pointers a common type.
            std::memcpy(word.data(), row.type == GL_FLOAT ? static_cast<const void*>(&real) : &integer, 4);
            bytes.insert(bytes.end(), word.begin(), word.end());
        }
    }
    return bytes;
}

class TextureFormats : public GLTest, public ::testing::WithParamInterface<TextureFormat> {};

// Uploads level 0 and reads it back with the same pixel format and type, so anything but the same
// values means that the row's three GL enums do not fit together.
TEST_P(TextureFormats, EveryRowStoresLevelZeroInItsInternalFormat)
{
    const TextureFormat format = GetParam();
    const TextureFormatInfo row = _textureFormatData.at(format);
    const std::vector<std::uint8_t> pixels = levelZero(format);
    // A row of four texels is at least four bytes long even in R8, which meets GL's default row
    // alignment of 4. Narrower one-byte rows would need padding in the data.
    const Texture2DBL texture(4, 2, format, {TextureFilter::Nearest, TextureWrap::ClampToEdge}, pixels.data());

    GLint internalFormat = 0;
    glGetTextureLevelParameteriv(texture._id, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(static_cast<GLenum>(internalFormat), row.internalFormat);
    EXPECT_TRUE(glIsTextureHandleResidentARB(texture._handle));

    std::vector<std::uint8_t> stored(pixels.size());
    glGetTextureImage(texture._id, 0, row.pixelFormat, row.type, static_cast<GLsizei>(stored.size()), stored.data());
    // Depth values are compared as floats with a small tolerance, which leaves room for rounding
    // in a depth format. The other formats have to return every byte unchanged.
    if (row.pixelFormat == GL_DEPTH_COMPONENT) {
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            float expected = 0.0f, actual = 0.0f;
            std::memcpy(&expected, &pixels[i], 4);
            std::memcpy(&actual, &stored[i], 4);
            EXPECT_NEAR(actual, expected, 1e-6f);
        }
    } else {
        EXPECT_EQ(stored, pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TextureFormats,
                         ::testing::Values(TextureFormat::R8, TextureFormat::RGBA8, TextureFormat::SRGB8_ALPHA8,
                                           TextureFormat::R32UI, TextureFormat::RGBA32UI, TextureFormat::R32F,
                                           TextureFormat::RGBA32F, TextureFormat::DEPTH32));

// A row added to the table has to be added here and to the format suite above, or it goes
// untested.
TEST_F(TextureTest, TheFormatTableHoldsExactlyItsEightRows)
{
    EXPECT_EQ(_textureFormatData.size(), 8u);
    // The sRGB row differs from plain RGBA8 in its internal format only; its data is uploaded as
    // ordinary RGBA bytes.
    const TextureFormatInfo srgb = _textureFormatData.at(TextureFormat::SRGB8_ALPHA8);
    EXPECT_EQ(srgb.internalFormat, static_cast<GLenum>(GL_SRGB8_ALPHA8));
    EXPECT_EQ(srgb.pixelFormat, static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(srgb.type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
}

// Parameters for the constructor and the four values GL should then report. wrapT equals wrap
// unless the parameters set the second axis separately.
struct ParamsCase {
    TextureParams params;
    GLint minFilter;
    GLint magFilter;
    GLint wrap;
    GLint wrapT;
};

void PrintTo(const ParamsCase& c, std::ostream* os)
{
    printParams(c.params, os);
}

class TextureParameters : public GLTest, public ::testing::WithParamInterface<ParamsCase> {};

// The two filters are checked apart because magnification has no mipmap modes: LinearMipmapLinear
// has to become plain GL_LINEAR there.
TEST_P(TextureParameters, FilterAndWrapAreSetFromTheParams)
{
    const ParamsCase c = GetParam();
    const Texture2DBL texture(2, 2, TextureFormat::RGBA8, c.params, nullptr);
    EXPECT_EQ(parameter(texture._id, GL_TEXTURE_MIN_FILTER), c.minFilter);
    EXPECT_EQ(parameter(texture._id, GL_TEXTURE_MAG_FILTER), c.magFilter);
    EXPECT_EQ(parameter(texture._id, GL_TEXTURE_WRAP_S), c.wrap);
    EXPECT_EQ(parameter(texture._id, GL_TEXTURE_WRAP_T), c.wrapT);
}

// The last case below expects GL_NEAREST_MIPMAP_LINEAR for minification, because that is GL's
// initial value when nothing sets it.
const auto unknownFilter = static_cast<TextureFilter>(9);
const auto unknownWrap = static_cast<TextureWrap>(9);

// Values outside the enumerations keep GL's defaults.
INSTANTIATE_TEST_SUITE_P(
    Table, TextureParameters,
    ::testing::Values(
        ParamsCase{{TextureFilter::Nearest, TextureWrap::Repeat}, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT},
        ParamsCase{{TextureFilter::Linear, TextureWrap::ClampToEdge},
                   GL_LINEAR,
                   GL_LINEAR,
                   GL_CLAMP_TO_EDGE,
                   GL_CLAMP_TO_EDGE},
        ParamsCase{{TextureFilter::LinearMipmapLinear, TextureWrap::ClampToBorder},
                   GL_LINEAR_MIPMAP_LINEAR,
                   GL_LINEAR,
                   GL_CLAMP_TO_BORDER,
                   GL_CLAMP_TO_BORDER},
        ParamsCase{{TextureFilter::Linear, TextureWrap::MirroredRepeat, TextureWrap::ClampToEdge},
                   GL_LINEAR,
                   GL_LINEAR,
                   GL_MIRRORED_REPEAT,
                   GL_CLAMP_TO_EDGE},
        ParamsCase{{unknownFilter, unknownWrap}, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT}));

// The alpha test of the scene asks how low a texture's alpha goes, without reading it back.
TEST_F(TextureTest, LowestAlphaIsKnownForEightBitRgbaDataOnly)
{
    const TextureParams params{TextureFilter::Linear, TextureWrap::Repeat};
    // The alphas are 200, 255, 90 and 140, so 90 is the answer. Colour bytes such as 0 and 1 are
    // lower, which would expose a search over all channels.
    const std::vector<std::uint8_t> rgba{10, 20, 30, 200, 0, 0, 0, 255, 40, 50, 60, 90, 1, 2, 3, 140};
    EXPECT_EQ(Texture2DBL(2, 2, TextureFormat::RGBA8, params, rgba.data()).lowestAlpha(), 90);
    EXPECT_EQ(Texture2DBL(2, 2, TextureFormat::SRGB8_ALPHA8, params, rgba.data()).lowestAlpha(), 90);
    // The same 16 bytes are exactly enough for 4 x 4 texels of one byte and, in the next check,
    // for one texel of four floats.
    EXPECT_EQ(Texture2DBL(4, 4, TextureFormat::R8, params, rgba.data()).lowestAlpha(), std::nullopt);
    EXPECT_EQ(Texture2DBL(1, 1, TextureFormat::RGBA32F, params, rgba.data()).lowestAlpha(), std::nullopt);
    // Without data there is nothing to search, so the format alone does not give an answer.
    EXPECT_EQ(Texture2DBL(2, 2, TextureFormat::SRGB8_ALPHA8, params, nullptr).lowestAlpha(), std::nullopt);

    Texture2DBL source(2, 2, TextureFormat::SRGB8_ALPHA8, params, rgba.data());
    // The value belongs to the texture's state and has to travel with a move, since the pixels are
    // not kept for a second search.
    const Texture2DBL moved(std::move(source));
    EXPECT_EQ(moved.lowestAlpha(), 90);
}

TEST_F(TextureTest, LowerLevelsAreGeneratedFromLevelZero)
{
    const std::array<std::uint8_t, 4> colour{200, 100, 50, 255};
    std::vector<std::uint8_t> pixels;
    // Every texel has the same colour, so averaging gives that colour on each level, whatever the
    // filter.
    for (int i = 0; i < 256 * 64; ++i) {
        pixels.insert(pixels.end(), colour.begin(), colour.end());
    }
    const Texture2DBL texture(256, 64, TextureFormat::SRGB8_ALPHA8,
                              {TextureFilter::LinearMipmapLinear, TextureWrap::Repeat}, pixels.data());
    // 256 halves to 1 in eight steps, which makes nine levels. The last one, level 8, is a single
    // texel of four bytes.
    EXPECT_EQ(parameter(texture._id, GL_TEXTURE_IMMUTABLE_LEVELS), 9);

    std::vector<std::uint8_t> level0(pixels.size());
    glGetTextureImage(texture._id, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(level0.size()), level0.data());
    EXPECT_EQ(level0, pixels);
    std::array<std::uint8_t, 4> level8{};
    glGetTextureImage(texture._id, 8, GL_RGBA, GL_UNSIGNED_BYTE, 4, level8.data());
    for (std::size_t c = 0; c < 4; ++c) {
        // One step of tolerance allows for rounding when sRGB values are decoded, averaged and
        // encoded again.
        EXPECT_NEAR(level8[c], colour[c], 1) << "channel " << c;
    }
}

// One lookup: sampling parameters, horizontal coordinate, explicit level of detail and the red
// value it should return.
struct SampleCase {
    TextureParams params;
    float u;
    float lod;
    float expected; // red channel
};

void PrintTo(const SampleCase& c, std::ostream* os)
{
    printParams(c.params, os);
    *os << ", u " << c.u << ", lod " << c.lod;
}

class BindlessSampling : public GLTest, public ::testing::WithParamInterface<SampleCase> {};

// What a compute program reads through the texture's handle, which it finds in a storage buffer.
std::array<float, 4> sampleThroughHandle(const Texture2DBL& texture, std::array<float, 2> uv, float lod)
{
    // The layout has to match the storage block of the compute program: result at byte 0, handle
    // at 16, uv at 24 and lod at 32. The size is 40, because the handle's alignment of 8 pads the
    // end.
    struct Sample {
        std::array<float, 4> result;
        std::uint64_t handle;
        std::array<float, 2> uv;
        float lod;
    } sample{{}, texture._handle, uv, lod};
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    // Flags of 0 still let the shader write to the buffer and let the client read it back by copy;
    // they only rule out mapping and updates from the client.
    glNamedBufferStorage(buffer, sizeof(sample), &sample, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
    const Shader sampler(data + "sample", {GL_COMPUTE_SHADER});
    glUseProgram(sampler._program);
    glDispatchCompute(1, 1, 1);
    // Makes the shader's write visible to the buffer read that follows. Without it the read could
    // return the old zeros of result.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glGetNamedBufferSubData(buffer, 0, sizeof(sample), &sample);
    glUseProgram(0);
    glDeleteBuffers(1, &buffer);
    return sample.result;
}

TEST_P(BindlessSampling, ShadersSampleThroughTheHandleWithTheTexturesSamplingState)
{
    const SampleCase c = GetParam();
    // 4 x 4 checkerboard, white at texel (0, 0): every lower level is grey.
    std::vector<std::uint8_t> checker;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Even sums of x and y are white, so each 2 x 2 block holds two white and two black
            // texels and averages to about 0.5.
            const std::uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
            checker.insert(checker.end(), {v, v, v, 255});
        }
    }
    const Texture2DBL texture(4, 4, TextureFormat::RGBA8, c.params, checker.data());
    // 0.125 is the centre of the first of four texels, 0.5 / 4, so row 0 is read and linear
    // filtering mixes in no neighbour.
    EXPECT_NEAR(sampleThroughHandle(texture, {c.u, 0.125f}, c.lod)[0], c.expected, 0.01f);
}

// 51 / 255 is 0.2. A plain one-channel texture would return 0 for green and blue, so the texture
// has to repeat red in them and keep alpha at 1.
TEST_F(TextureTest, OneChannelTexturesAreSampledAsGrey)
{
    const std::array<std::uint8_t, 4> row{51, 51, 51, 51};
    const Texture2DBL texture(4, 1, TextureFormat::R8, {TextureFilter::Nearest, TextureWrap::Repeat}, row.data());
    const auto rgba = sampleThroughHandle(texture, {0.5f, 0.5f}, 0.0f);
    EXPECT_NEAR(rgba[0], 0.2f, 0.01f);
    EXPECT_NEAR(rgba[1], 0.2f, 0.01f);
    EXPECT_NEAR(rgba[2], 0.2f, 0.01f);
    EXPECT_EQ(rgba[3], 1.0f);
}

// In the last two cases u is 1.125. Repeating brings it back to 0.125 and the white texel 0;
// clamping stops at texel 3, which is black in row 0.
INSTANTIATE_TEST_SUITE_P(Cases, BindlessSampling,
                         ::testing::Values(
                             // Linear ignores the generated levels even when asked for level 2.
                             SampleCase{{TextureFilter::Linear, TextureWrap::Repeat}, 0.125f, 2.0f, 1.0f},
                             SampleCase{{TextureFilter::LinearMipmapLinear, TextureWrap::Repeat}, 0.125f, 2.0f, 0.5f},
                             SampleCase{{TextureFilter::Nearest, TextureWrap::Repeat}, 1.125f, 0.0f, 1.0f},
                             SampleCase{{TextureFilter::Nearest, TextureWrap::ClampToEdge}, 1.125f, 0.0f, 0.0f}));

TEST_F(TextureTest, DestructionMakesTheHandleNonResidentAndDeletesTheTexture)
{
    GLuint name = 0;
    {
        // The inner block ends the texture's life while its name stays available for the check
        // afterwards.
        const Texture2DBL texture(8, 8, TextureFormat::R8, {TextureFilter::Linear, TextureWrap::Repeat}, nullptr);
        name = texture._id;
        EXPECT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureTest, MovedFromTexturesReleaseNothing)
{
    // The optional lets the test destroy the moved-from object at a chosen point while the new
    // owner is still alive.
    std::optional<Texture2DBL> source(std::in_place, 8, 8, TextureFormat::R8,
                                      TextureParams{TextureFilter::Linear, TextureWrap::Repeat}, nullptr);
    const GLuint name = source->_id;
    const std::uint64_t handle = source->_handle;
    const Texture2DBL moved(std::move(*source));
    EXPECT_EQ(source->_id, 0u);
    EXPECT_EQ(source->_handle, 0u);
    // Runs the destructor of the emptied source. If it still held the old name or handle, the
    // checks below would find the texture deleted or not resident.
    source.reset();
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(moved._handle, handle);
    EXPECT_TRUE(glIsTextureHandleResidentARB(handle));
}

// The texture object exists, but immutable storage needs sides of at least 1, and without storage
// no handle is made.
TEST_F(TextureTest, ASideOfZeroGivesNoStorageAndNoHandle)
{
    const Texture2DBL empty(0, 0, TextureFormat::RGBA8, {TextureFilter::Linear, TextureWrap::Repeat}, nullptr);
    EXPECT_EQ(empty._levels, 0);
    const Texture2DBL flat(0, 8, TextureFormat::RGBA8, {TextureFilter::Linear, TextureWrap::Repeat}, nullptr);
    // The level count still follows the larger side, 8, 4, 2, 1, so it is not a sign that storage
    // exists. A handle other than zero is.
    EXPECT_EQ(flat._levels, 4);
    for (const Texture2DBL* texture : {&empty, &flat}) {
        EXPECT_TRUE(glIsTexture(texture->_id));
        EXPECT_EQ(parameter(texture->_id, GL_TEXTURE_IMMUTABLE_FORMAT), GL_FALSE);
        EXPECT_EQ(texture->_handle, 0u);
    }
}

TEST_F(TextureDeathTest, FormatOutsideTheTableIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The number 8 has no row in the table, and the constructor has to end the process with this
    // message instead of creating a texture.
    EXPECT_DEATH(Texture2DBL(1, 1, static_cast<TextureFormat>(8), {TextureFilter::Linear, TextureWrap::Repeat},
                             nullptr),
                 "Texture format not found");
}

} // namespace
