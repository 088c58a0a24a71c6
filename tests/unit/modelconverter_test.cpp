/*
 * Checks the conversion of model files into a show's folder, from the job's input to the files
 * left on disk. convert() runs one job against a scratch show, and readBack() loads the written
 * model again, so that the tests can look at its nodes, meshes, materials and texture coordinates.
 * Other tests compare the report and fault texts with the wording expected. Each conversion gets a
 * show of its own, so what one model leaves behind cannot affect the next.
 */
#include "modelimport/modelconverter.h"

#include "scratchshow.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The scale defaults to 1, which leaves the model's size to the source file.
ConversionResult convert(const fs::path& source, const ScratchShow& show, float scale = 1.0f)
{
    ConversionJob job;
    job.source = source.string();
    job.showFolder = show.path().string();
    job.scale = scale;
    return convertModel(job);
}

// The converted model read back as the scene import reads it.
struct ReadBack {
    // The importer owns the scene, so the two are kept together: the scene and all pointers into
    // it end with this object.
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
};

// Fills an object passed in because ASSERT_NE can be used only in functions that return void.
void readBack(ReadBack& into, const ScratchShow& show, const std::string& name)
{
    into.scene = into.importer.ReadFile((show.path() / convertedModelPath(name)).string(), 8);
    ASSERT_NE(into.scene, nullptr) << into.importer.GetErrorString();
}

std::vector<const aiNode*> nodesOf(const aiNode& root)
{
    // The list is also the queue: children are added at its end while the loop moves on, so the
    // root comes first and parents come before their children. The loop goes by index because
    // insert may move the elements, which would break iterators.
    std::vector<const aiNode*> nodes{&root};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes.insert(nodes.end(), nodes[i]->mChildren, nodes[i]->mChildren + nodes[i]->mNumChildren);
    }
    return nodes;
}

// The card's left half: the mesh whose positions have x <= 0.
const aiMesh* leftHalf(const aiScene& scene)
{
    // The halves meet at x = 0, so vertices on that line must not rule the left half out. Null
    // means that no mesh lies wholly on the left, and callers check for it before use.
    for (unsigned int i = 0; i < scene.mNumMeshes; ++i) {
        const aiMesh* mesh = scene.mMeshes[i];
        if (std::all_of(mesh->mVertices, mesh->mVertices + mesh->mNumVertices,
                        [](const aiVector3D& p) { return p.x <= 0.0f; })) {
            return mesh;
        }
    }
    return nullptr;
}

// The v of the card's left half at its top edge and at its bottom edge.
std::pair<float, float> vAtTopAndBottom(const aiMesh& mesh)
{
    // -1 stays if no vertex was found on that side, so it cannot pass for the 0, 0.5 or 1 the
    // tests expect.
    float top = -1.0f;
    float bottom = -1.0f;
    // Vertices with y > 0 are the top edge and the others the bottom one. Where several share an
    // edge, the last one read gives its v.
    for (unsigned int i = 0; i < mesh.mNumVertices; ++i) {
        (mesh.mVertices[i].y > 0.0f ? top : bottom) = mesh.mTextureCoords[0][i].y;
    }
    return {top, bottom};
}

// A source model and the whole report line expected for it, compared to the letter.
struct ReportCase {
    fs::path model;
    std::string report;
};

TEST(ModelConverter, SaysWhatEachModelHoldsAndWhatWasAdapted)
{
    // A report gives the counts first, then "adapted" and "left out", which appear only when there
    // is something to tell. In the last case 7 bones are kept and 493 left out, 500 together.
    const std::vector<ReportCase> cases{
        {samples / "TextureCoordinateTest.gltf",
         "Model models/TextureCoordinateTest.gltf: 5 meshes, 10 triangles, 1 texture, 0 bones, 0 clips."},
        {samples / "TextureSettingsTest.glb", "Model models/TextureSettingsTest.glb: 10 meshes, 72 triangles, "
                                              "3 textures, 0 bones, 0 clips; adapted: 3 images made RGBA PNG."},
        {samples / "BoxTextured.gltf",
         "Model models/BoxTextured.gltf: 1 mesh, 12 triangles, 1 texture, 0 bones, 0 clips."},
        {samples / "RiggedSimple.glb", "Model models/RiggedSimple.glb: 1 mesh, 188 triangles, 0 textures, 2 bones, "
                                       "1 clip (clip1); adapted: 1 unnamed clip named clip1\u2026, Armature added."},
        {samples / "AnimatedCube.gltf",
         "Model models/AnimatedCube.gltf: 1 mesh, 12 triangles, 1 texture, 0 bones, 1 clip (animation_AnimatedCube); "
         "adapted: keys of 1 channel put on shared times, Armature added."},
        {samples / "AnimatedMorphCube.glb", "Model models/AnimatedMorphCube.glb: 1 mesh, 12 triangles, 0 textures, "
                                            "0 bones, 0 clips; left out: morph targets of 1 mesh (base shape shown)."},
        {samples / "SimpleSparseAccessor.gltf",
         "Model models/SimpleSparseAccessor.gltf: 1 mesh, 12 triangles, 0 textures, 0 bones, 0 clips."},
        {fixtures / "CardJpeg.gltf", "Model models/CardJpeg.gltf: 2 meshes, 4 triangles, 1 texture, 0 bones, 0 clips; "
                                     "adapted: 1 image made RGBA PNG, 1 node of several meshes split."},
        {fixtures / "FiveHundredBones.gltf",
         "Model models/FiveHundredBones.gltf: 1 mesh, 2 triangles, 1 texture, 7 bones, 0 clips; adapted: Armature "
         "added; left out: 493 root bones with the least influence, to fit 7 free bone slots (what they held stays "
         "still)."},
    };
    for (const ReportCase& test : cases) {
        const ScratchShow show;
        const ConversionResult result = convert(test.model, show);
        EXPECT_TRUE(result.converted) << test.model;
        EXPECT_EQ(result.report, test.report);
        EXPECT_THAT(result.fault, IsEmpty()) << test.model;
        // The report alone does not prove that anything was written, so the model file is looked
        // for as well.
        EXPECT_TRUE(fs::exists(show.path() / convertedModelPath(modelName(test.model.string())))) << test.model;
    }
}

TEST(ModelConverter, EveryImageTheDecoderReadsBecomesAnRgbaPngTheRightWayUp)
{
    // (model, the colour of the image's top half, that of its bottom half)
    struct ImageCase {
        std::string model;
        unsigned top;
        unsigned bottom;
    };
    const std::vector<ImageCase> cases{
        {"CardJpeg.gltf", 0xff0000, 0x0000ff},      {"CardPalette.gltf", 0xff0000, 0x0000ff},
        {"Card16Bit.gltf", 0xff0000, 0x0000ff},     {"CardGrey.gltf", 0xffffff, 0x000000},
        {"CardDataUri.gltf", 0xff0000, 0x0000ff},   {"CardEmbedded.glb", 0xff0000, 0x0000ff},
        {"CardBackslash.gltf", 0xff0000, 0x0000ff}, {"CardObj.obj", 0xff0000, 0x0000ff},
    };
    // Colours are 0xRRGGBB, and the shift picks one channel: 16 bits for red, 8 for green, 0 for
    // blue. So 0xff0000 asks for 255, 0, 0. The margin of 16 leaves room for lossy sources such as
    // JPEG, while alpha must be exactly 255.
    const auto near = [](const unsigned char* pixel, unsigned colour) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(pixel[c] - static_cast<int>((colour >> (16 - 8 * c)) & 0xffu)) > 16) {
                return false;
            }
        }
        return pixel[3] == 255;
    };
    for (const ImageCase& test : cases) {
        const ScratchShow show;
        const ConversionResult result = convert(fixtures / test.model, show);
        ASSERT_TRUE(result.converted) << result.report;
        const std::string name = modelName(test.model);
        int width = 0;
        int height = 0;
        int channels = 0;
        const fs::path png = show.path() / convertedImagePath(name, 0);
        // The last 0 asks for the channels as the file has them. With 4 there, pixels would be
        // widened to RGBA whatever the file holds.
        unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 0);
        ASSERT_NE(pixels, nullptr) << png;
        EXPECT_EQ(channels, 4) << test.model;
        // Four bytes a pixel: width + 1 is the second pixel of the second row, and the line below
        // takes the second pixel of the last row but one. An image written upside down would swap
        // the two colours.
        EXPECT_TRUE(near(pixels + 4 * (width + 1), test.top)) << test.model;
        EXPECT_TRUE(near(pixels + 4 * (width * (height - 2) + 1), test.bottom)) << test.model;
        stbi_image_free(pixels);

        // The card's top edge samples the image's first row, as the scene import takes v.
        ReadBack back;
        readBack(back, show, name);
        const aiMesh* left = leftHalf(*back.scene);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(vAtTopAndBottom(*left), std::make_pair(0.0f, 1.0f)) << test.model;
        aiString path;
        back.scene->mMaterials[left->mMaterialIndex]->GetTexture(aiTextureType_DIFFUSE, 0, &path);
        // The path in the material is relative to the textures folder, while convertedImagePath
        // starts at the show's folder.
        EXPECT_EQ("textures/" + std::string(path.C_Str()), convertedImagePath(name, 0));
    }
}

TEST(ModelConverter, EachMeshOfANodeGetsANodeOfItsOwnWithItsOwnMaterial)
{
    const ScratchShow show;
    ASSERT_TRUE(convert(fixtures / "CardJpeg.gltf", show).converted);
    ReadBack back;
    readBack(back, show, "CardJpeg");
    std::vector<unsigned> materials;
    unsigned triangles = 0;
    for (const aiNode* node : nodesOf(*back.scene->mRootNode)) {
        EXPECT_LE(node->mNumMeshes, 1u) << node->mName.C_Str();
        if (node->mNumMeshes == 1) {
            // A node holds indices into the scene's mesh list, not the meshes themselves.
            const aiMesh& mesh = *back.scene->mMeshes[node->mMeshes[0]];
            materials.push_back(mesh.mMaterialIndex);
            triangles += mesh.mNumFaces;
        }
    }
    // Two entries mean that both meshes are still placed in the tree by a node of their own after
    // the split.
    EXPECT_EQ(materials.size(), 2u);
    EXPECT_NE(materials.front(), materials.back());
    // Two triangles for each half: a mesh lost or placed twice by the split would change the sum.
    EXPECT_EQ(triangles, 4u);
}

TEST(ModelConverter, TextureTransformsAndTheScaleAreBakedIn)
{
    const ScratchShow show;
    // The scale of 0.01 is looked for again in the node below the root.
    ASSERT_TRUE(convert(fixtures / "CardTransform.gltf", show, 0.01f).converted);
    ReadBack back;
    readBack(back, show, "CardTransform");
    const aiMesh* left = leftHalf(*back.scene);
    ASSERT_NE(left, nullptr);
    // Half the image in v, from its top: the red half only.
    const auto [top, bottom] = vAtTopAndBottom(*left);
    // These values went through the arithmetic of the texture transform, so they get a small
    // margin.
    EXPECT_NEAR(top, 0.0f, 1e-5f);
    EXPECT_NEAR(bottom, 0.5f, 1e-5f);
    // Below the root, whose transform a script's track of the model sets.
    EXPECT_TRUE(back.scene->mRootNode->mTransformation.IsIdentity());
    ASSERT_EQ(back.scene->mRootNode->mNumChildren, 1u);
    const aiMatrix4x4& scaling = back.scene->mRootNode->mChildren[0]->mTransformation;
    // a1 and c3 lie on the matrix's diagonal and scale x and z.
    EXPECT_FLOAT_EQ(scaling.a1, 0.01f);
    EXPECT_FLOAT_EQ(scaling.c3, 0.01f);
}

TEST(ModelConverter, BadInputIsOneLineAndNothingIsReadOrWrittenOutsideTheShow)
{
    // A bad model may still be converted when just an image is at fault. The flag tells that apart
    // from a model that is refused.
    struct BadCase {
        std::string model;
        bool converted;
        std::string said; // in the report, or the fault line when converted
    };
    const std::vector<BadCase> cases{
        {"Truncated.glb", false, "Model models/Truncated.glb was not brought in: it cannot be read"},
        {"MissingBuffer.gltf", false, "could not open referenced file \"nothere.bin\""},
        {"MissingImage.gltf", true, "image nothere.png is left out: the file nothere.png is not there"},
        {"BufferOutside.gltf", false, "It names ../../../../../../etc/passwd, which lies outside the models folder"},
        {"ImageOutside.gltf", true, "image /etc/passwd is left out: it lies outside the models folder"},
        {"HugeImage.gltf", true, "image huge.png is left out: it is 32768 x 32768, more than 8192 pixels a side"},
    };
    for (const BadCase& test : cases) {
        const ScratchShow show;
        const ConversionResult result = convert(fixtures / test.model, show);
        EXPECT_EQ(result.converted, test.converted) << test.model;
        // A converted model tells its trouble in the fault, and a refused one gives its reason in
        // the report.
        EXPECT_THAT(result.converted ? result.fault : result.report, HasSubstr(test.said));
        EXPECT_THAT(result.report, ::testing::Not(HasSubstr("\n")));
        // Matches two full stops before a space or the end, as when a reason's own stop is
        // followed by the report's. The "../" in a path is followed by a slash and does not match.
        EXPECT_THAT(result.report, ::testing::Not(::testing::ContainsRegex("\\.\\.( |$)")))
            << "a reason that ends in a full stop";
        // Whatever the outcome, the files listed must all be the model's own under objects/. An
        // image that was left out must not have put a file in textures/.
        for (const std::string& file : show.files()) {
            EXPECT_TRUE(file.starts_with("objects/" + modelName(test.model) + ".")) << file;
        }
    }
}

} // namespace
