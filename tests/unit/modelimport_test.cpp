/*
 * Tests of bringing models into a show, run on real model files at two levels. The ModelConverter
 * tests call convertModel in this process through convert(), then check its report and fault
 * lines, decode the written PNGs with stb_image and load the converted model again with Assimp.
 * The ModelFolderTest cases go through ModelFolder and the helper program instead, calling bringIn
 * several times on one show and changing files between the calls. Both work in a ScratchShow, so
 * what a test finds on disk was put there by that test.
 */
#include "modelimport/modelconverter.h"
#include "modelimport/modelfolder.h"
#include "support/logcapture.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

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

// The macro has to expand to a string literal, since it is joined to the path by placing the two
// literals side by side.
const fs::path samples = QUILLMOOR_TEST_DATA "/models/samples";
const fs::path fixtures = QUILLMOOR_TEST_DATA "/models/fixtures";

// A show folder of its own for each test, gone with it.
class ScratchShow {
public:
    // Needs a running test, as current_test_info() is null outside one. The process id keeps tests
    // run in parallel processes apart. Two shows alive in the same test would have the same path
    // and the second would wipe the first, which is why the loops below make theirs inside the
    // body.
    ScratchShow()
        : _path(fs::temp_directory_path()
                / ("quillmoor-modelimport-" + std::to_string(getpid()) + "-"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // A run that was killed never reached its destructor, and its process id can come round
        // again, so clear whatever is left under this name.
        fs::remove_all(_path);
        fs::create_directories(_path / "models");
        fs::create_directories(_path / "objects");
    }
    ~ScratchShow() { fs::remove_all(_path); }
    // A copy would delete the folder when it went, while the first object still used it.
    ScratchShow(const ScratchShow&) = delete;
    ScratchShow& operator=(const ScratchShow&) = delete;

    const fs::path& path() const { return _path; }

    // Every file below the show, relative to it.
    std::vector<std::string> files() const
    {
        // Folders are not listed, so a new show gives an empty list. Directory iteration has no
        // set order, so the names are sorted to compare with written-out lists.
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(_path)) {
            if (entry.is_regular_file()) {
                found.push_back(entry.path().lexically_relative(_path).generic_string());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    fs::path _path;
};

// Runs one conversion with the source left where it is, outside the show. The reports still call
// it models/ and its file name. Whatever the job is not given here, such as a number of bone
// slots, stays at its default.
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
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
};

// Fills a parameter rather than returning a value because ASSERT_NE can only be used in a function
// that returns void. The name is the one modelName() gives, without folder or extension.
void readBack(ReadBack& into, const ScratchShow& show, const std::string& name)
{
    into.scene = into.importer.ReadFile((show.path() / convertedModelPath(name)).string(), 8);
    ASSERT_NE(into.scene, nullptr) << into.importer.GetErrorString();
}

// Lists the tree breadth first, root at the front. The vector is both the result and the queue:
// the loop appends each node's children and ends when it has caught up. It goes by index because
// an insert can move the elements and would break an iterator.
std::vector<const aiNode*> nodesOf(const aiNode& root)
{
    std::vector<const aiNode*> nodes{&root};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes.insert(nodes.end(), nodes[i]->mChildren, nodes[i]->mChildren + nodes[i]->mNumChildren);
    }
    return nodes;
}

// The card's left half: the mesh whose positions have x <= 0.
const aiMesh* leftHalf(const aiScene& scene)
{
    // Vertices on the middle line, x = 0, still count as left. Positions are taken as stored in
    // the mesh, without the node transforms, so a scale put on a node makes no difference here.
    // Null when no mesh fits.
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
    // No v in these tests is expected to be -1, so an edge without a vertex shows up as a failure.
    float top = -1.0f;
    float bottom = -1.0f;
    // The conditional picks which of the two variables is assigned. Where several vertices share
    // an edge the last one wins, so this relies on v being the same along it, and on the card
    // reaching above and below y = 0.
    for (unsigned int i = 0; i < mesh.mNumVertices; ++i) {
        (mesh.mVertices[i].y > 0.0f ? top : bottom) = mesh.mTextureCoords[0][i].y;
    }
    return {top, bottom};
}

struct ReportCase {
    fs::path model;
    std::string report;
};

// The reports are compared whole, so any change of wording, plural or order in them has to be made
// here too. Sections such as "adapted" and "left out" appear only when there is something to tell.
TEST(ModelConverter, SaysWhatEachModelHoldsAndWhatWasAdapted)
{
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
        // A new show for each model, so the converted file found at the end can only come from
        // this conversion.
        const ScratchShow show;
        const ConversionResult result = convert(test.model, show);
        EXPECT_TRUE(result.converted) << test.model;
        EXPECT_EQ(result.report, test.report);
        EXPECT_THAT(result.fault, IsEmpty()) << test.model;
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
    // Colours are 0xRRGGBB: for c = 0, 1, 2 the shift is 16, 8, 0, giving red, green, blue. Up to
    // 16 off in a channel passes, since a lossy image does not decode to the exact colour, but
    // alpha must be fully opaque.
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
        // The last 0 asks for the channels the file itself has, so nothing is added on loading and
        // the pixel offsets below can count 4 bytes a pixel.
        unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 0);
        ASSERT_NE(pixels, nullptr) << png;
        EXPECT_EQ(channels, 4) << test.model;
        // Samples one pixel in from the corner, at column 1 of the second row, then of the last
        // row but one. In an 8 x 8 image those are bytes 4 * 9 = 36 and 4 * (8 * 6 + 1) = 196.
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
        // The material names the image without its folder, while convertedImagePath() is relative
        // to the show and includes textures/.
        EXPECT_EQ("textures/" + std::string(path.C_Str()), convertedImagePath(name, 0));
    }
}

// In this fixture one node holds both meshes, so the converter has to split it. Two nodes with
// different materials and 4 triangles between them show that no mesh was lost, doubled or given
// the other's material.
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
            const aiMesh& mesh = *back.scene->mMeshes[node->mMeshes[0]];
            materials.push_back(mesh.mMaterialIndex);
            triangles += mesh.mNumFaces;
        }
    }
    EXPECT_EQ(materials.size(), 2u);
    EXPECT_NE(materials.front(), materials.back());
    EXPECT_EQ(triangles, 4u);
}

// The scale is expected on the single child of the root, and the texture transform in the texture
// coordinates themselves.
TEST(ModelConverter, TextureTransformsAndTheScaleAreBakedIn)
{
    const ScratchShow show;
    ASSERT_TRUE(convert(fixtures / "CardTransform.gltf", show, 0.01f).converted);
    ReadBack back;
    readBack(back, show, "CardTransform");
    const aiMesh* left = leftHalf(*back.scene);
    ASSERT_NE(left, nullptr);
    // Half the image in v, from its top: the red half only.
    const auto [top, bottom] = vAtTopAndBottom(*left);
    EXPECT_NEAR(top, 0.0f, 1e-5f);
    EXPECT_NEAR(bottom, 0.5f, 1e-5f);
    // Below the root, whose transform a script's track of the model sets.
    EXPECT_TRUE(back.scene->mRootNode->mTransformation.IsIdentity());
    ASSERT_EQ(back.scene->mRootNode->mNumChildren, 1u);
    // a1 and c3 are on the matrix diagonal, the factors for x and z.
    const aiMatrix4x4& scaling = back.scene->mRootNode->mChildren[0]->mTransformation;
    EXPECT_FLOAT_EQ(scaling.a1, 0.01f);
    EXPECT_FLOAT_EQ(scaling.c3, 0.01f);
}

// There are two outcomes. A model or buffer that cannot be read stops the conversion, and the
// report gives the reason. An image that cannot be used is only left out: the model is converted
// and the reason is in the fault line.
TEST(ModelConverter, BadInputIsOneLineAndNothingIsReadOrWrittenOutsideTheShow)
{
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
        EXPECT_THAT(result.converted ? result.fault : result.report, HasSubstr(test.said));
        EXPECT_THAT(result.report, ::testing::Not(HasSubstr("\n")));
        // Two full stops before a space or the end mean that a reason brought its own before the
        // report added one. The dots of ../ in a path do not match, as a slash follows them.
        EXPECT_THAT(result.report, ::testing::Not(::testing::ContainsRegex("\\.\\.( |$)")))
            << "a reason that ends in a full stop";
        // The source was never copied in, so the converted model's own files in objects/ are all
        // that may be here. An image that was left out must not leave a file in textures/ either.
        for (const std::string& file : show.files()) {
            EXPECT_TRUE(file.starts_with("objects/" + modelName(test.model) + ".")) << file;
        }
    }
}

// The program's side: the helper converts, the stamps decide what is converted again.
class ModelFolderTest : public ::testing::Test {
protected:
    // Makes a new ModelFolder each time, like a new start of the program, so the object itself
    // carries nothing from one call to the next. The scale is handed over as text and is the same
    // for every model. Returns the names of the models that changed, removed ones included.
    std::vector<std::string> bringIn(const std::string& scale = "1")
    {
        ModelFolder folder(show.path(), QUILLMOOR_CONVERT_HELPER);
        return folder.bringIn([&](const std::string&) { return scale; });
    }

    // Overwriting lets a test replace a model or companion under the name it already has; without
    // it copy_file fails on an existing file.
    void copyIn(const fs::path& file, const std::string& as = {})
    {
        fs::copy_file(file, show.path() / "models" / (as.empty() ? file.filename().string() : as),
                      fs::copy_options::overwrite_existing);
    }

    ScratchShow show;
};

using Names = std::vector<std::string>;

TEST_F(ModelFolderTest, ConvertsAModelOnlyWhenItOrWhatItRefersToChanges)
{
    for (const char* file : {"BoxTextured.gltf", "BoxTextured0.bin", "CesiumLogoFlat.png"}) {
        copyIn(samples / file);
    }
    const LogCapture log;
    EXPECT_EQ(bringIn(), Names{"BoxTextured"});
    const fs::path converted = show.path() / convertedModelPath("BoxTextured");
    const fs::file_time_type written = fs::last_write_time(converted);
    EXPECT_EQ(bringIn(), Names{});
    // The same bytes saved again.
    fs::last_write_time(show.path() / "models/BoxTextured.gltf", written + std::chrono::seconds(5));
    EXPECT_EQ(bringIn(), Names{});
    // The unchanged write time shows that the file was really left alone, and not just missing
    // from the returned names.
    EXPECT_EQ(fs::last_write_time(converted), written);
    // A companion changed, then the scale.
    copyIn(samples / "AnimatedCube_BaseColor.png", "CesiumLogoFlat.png");
    EXPECT_EQ(bringIn(), Names{"BoxTextured"});
    EXPECT_EQ(bringIn("2"), Names{"BoxTextured"});
    EXPECT_EQ(bringIn("2"), Names{});
    // One line a run for the model, none for its .bin and image.
    const std::vector<LogCapture::Message> messages = log.messages();
    // bringIn has run six times since the capture began, three of them converting nothing, so a
    // model that is left as it is still gets its line.
    EXPECT_EQ(messages.size(), 6u);
    for (const LogCapture::Message& message : messages) {
        EXPECT_THAT(message.text, HasSubstr("Model models/BoxTextured.gltf: 1 mesh, 12 triangles")) << message.text;
    }

    fs::remove(show.path() / "models/BoxTextured.gltf");
    // A removed model counts as a change and is named once more. Everything made from it goes too,
    // leaving only the companions that the test copied in.
    EXPECT_EQ(bringIn(), Names{"BoxTextured"});
    EXPECT_EQ(show.files(), (std::vector<std::string>{"models/BoxTextured0.bin", "models/CesiumLogoFlat.png"}));
}

TEST_F(ModelFolderTest, AModelGetsTheBoneSlotsTheShowsOwnFilesAndTheModelsBeforeItLeave)
{
    // The show's own skinned file takes 2 of the 7 slots; the first model in name order takes
    // the 5 left (its 500 bones reduced to fit), the next finds none and stays in its bind pose.
    fs::copy_file(samples / "RiggedSimple.glb", show.path() / "objects/Rigged.glb");
    copyIn(fixtures / "FiveHundredBones.gltf", "A.gltf");
    copyIn(fixtures / "card-rgba.png");
    copyIn(samples / "RiggedSimple.glb", "B.glb");
    const LogCapture log;
    // The extra parentheses keep the macro from taking the comma between the names as one between
    // its arguments.
    EXPECT_EQ(bringIn(), (Names{"A", "B"}));
    EXPECT_THAT(log.text(), HasSubstr("Model models/A.gltf: 1 mesh, 2 triangles, 1 texture, 5 bones"));
    EXPECT_THAT(log.text(), HasSubstr("Model models/B.glb: 1 mesh, 188 triangles, 0 textures, 0 bones"));
    EXPECT_THAT(log.text(), HasSubstr("no bone slot is free"));

    // Another file of the show's own that changes nothing of the slots leaves the models be;
    // the skinned one gone frees its slots for the first model, and the second still has none.
    std::ofstream(show.path() / "objects/Rock.obj") << "o Rock\n";
    EXPECT_EQ(bringIn(), Names{});
    fs::remove(show.path() / "objects/Rigged.glb");
    // With the skinned file gone all 7 slots are free and A takes them all. B is left with 0 as
    // before, so nothing changes for it and it is not named.
    EXPECT_EQ(bringIn(), Names{"A"});
    EXPECT_THAT(log.text(), HasSubstr("Model models/A.gltf: 1 mesh, 2 triangles, 1 texture, 7 bones"));
}

TEST_F(ModelFolderTest, AModelThatFailsKeepsItsLastGoodVersionAndSaysWhy)
{
    copyIn(fixtures / "CardEmbedded.glb", "Card.glb");
    EXPECT_EQ(bringIn(), Names{"Card"});
    copyIn(fixtures / "Truncated.glb", "Card.glb");
    // Captured only from here, so the text below can come from the failed run alone.
    const LogCapture log;
    EXPECT_EQ(bringIn(), Names{});
    EXPECT_THAT(log.text(), HasSubstr("The show keeps the model as it was last brought in."));
    EXPECT_TRUE(fs::exists(show.path() / convertedModelPath("Card")));
    EXPECT_TRUE(fs::exists(show.path() / convertedImagePath("Card", 0)));
}

TEST_F(ModelFolderTest, ModelsThatCannotBeBroughtInAreOneLineEach)
{
    // A name the show's own objects already have, and a model of 1 GB (a sparse file).
    std::ofstream(show.path() / "objects/Card.obj") << "o Card\n";
    copyIn(fixtures / "CardJpeg.gltf", "Card.gltf");
    std::ofstream(show.path() / "models/Huge.glb").close();
    // Extends the empty file to 2^30 bytes, which is the 1024 MB in the message, without writing
    // any data.
    fs::resize_file(show.path() / "models/Huge.glb", std::uintmax_t{1} << 30);
    const LogCapture log;
    EXPECT_EQ(bringIn(), Names{});
    const std::vector<LogCapture::Message> messages = log.messages();
    // Stops the test here if the count is wrong, as the lines below index both messages.
    ASSERT_EQ(messages.size(), 2u) << log.text();
    EXPECT_THAT(messages[0].text, HasSubstr("models/Card.gltf was not brought in: the show already has an object "
                                            "named Card (in objects/)"));
    EXPECT_THAT(messages[1].text, HasSubstr("models/Huge.glb was not brought in: it is 1024 MB, more than the 512 MB"));
}

} // namespace
