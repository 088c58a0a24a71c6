#include "modelimport/modelfolder.h"

#include "modelimport/convertednames.h"

#include "scratchshow.h"
#include "support/logcapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;

// The program's side: the helper converts, the stamps decide what is converted again.
class ModelFolderTest : public ::testing::Test {
protected:
    std::vector<std::string> bringIn(const std::string& scale = "1")
    {
        ModelFolder folder(show.path(), QUILLMOOR_CONVERT_HELPER);
        return folder.bringIn([&](const std::string&) { return scale; });
    }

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
    EXPECT_EQ(fs::last_write_time(converted), written);
    // A companion changed, then the scale.
    copyIn(samples / "AnimatedCube_BaseColor.png", "CesiumLogoFlat.png");
    EXPECT_EQ(bringIn(), Names{"BoxTextured"});
    EXPECT_EQ(bringIn("2"), Names{"BoxTextured"});
    EXPECT_EQ(bringIn("2"), Names{});
    // One line a run for the model, none for its .bin and image.
    const std::vector<LogCapture::Message> messages = log.messages();
    EXPECT_EQ(messages.size(), 6u);
    for (const LogCapture::Message& message : messages) {
        EXPECT_THAT(message.text, HasSubstr("Model models/BoxTextured.gltf: 1 mesh, 12 triangles")) << message.text;
    }

    fs::remove(show.path() / "models/BoxTextured.gltf");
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
    EXPECT_EQ(bringIn(), (Names{"A", "B"}));
    EXPECT_THAT(log.text(), HasSubstr("Model models/A.gltf: 1 mesh, 2 triangles, 1 texture, 5 bones"));
    EXPECT_THAT(log.text(), HasSubstr("Model models/B.glb: 1 mesh, 188 triangles, 0 textures, 0 bones"));
    EXPECT_THAT(log.text(), HasSubstr("no bone slot is free"));

    // Another file of the show's own that changes nothing of the slots leaves the models be;
    // the skinned one gone frees its slots for the first model, and the second still has none.
    std::ofstream(show.path() / "objects/Rock.obj") << "o Rock\n";
    EXPECT_EQ(bringIn(), Names{});
    fs::remove(show.path() / "objects/Rigged.glb");
    EXPECT_EQ(bringIn(), Names{"A"});
    EXPECT_THAT(log.text(), HasSubstr("Model models/A.gltf: 1 mesh, 2 triangles, 1 texture, 7 bones"));
}

TEST_F(ModelFolderTest, AModelThatFailsKeepsItsLastGoodVersionAndSaysWhy)
{
    copyIn(fixtures / "CardEmbedded.glb", "Card.glb");
    EXPECT_EQ(bringIn(), Names{"Card"});
    copyIn(fixtures / "Truncated.glb", "Card.glb");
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
    fs::resize_file(show.path() / "models/Huge.glb", std::uintmax_t{1} << 30);
    const LogCapture log;
    EXPECT_EQ(bringIn(), Names{});
    const std::vector<LogCapture::Message> messages = log.messages();
    ASSERT_EQ(messages.size(), 2u) << log.text();
    EXPECT_THAT(messages[0].text, HasSubstr("models/Card.gltf was not brought in: the show already has an object "
                                            "named Card (in objects/)"));
    EXPECT_THAT(messages[1].text, HasSubstr("models/Huge.glb was not brought in: it is 1024 MB, more than the 512 MB"));
}

} // namespace
