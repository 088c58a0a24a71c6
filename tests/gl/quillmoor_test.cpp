#include "app/quillmoor.h"
#include "draw/sceneculling.h"
#include "draw/scenerecords.h"
#include "engine/assetroot.h"
#include "offscreen.h"
#include "overlay/waveform.h"
#include "scene/armatureobject.h"
#include "support/bonenames.h"
#include "support/glcontext.h"
#include "support/logcapture.h"
#include "support/workingdirectory.h"
#include "time/offlinemix.h"

#include <GLFW/glfw3.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder laid out like a user's: assets/ with the real shaders and a tiny show of its own.
class ShowFolder {
public:
    // One folder per process: ctest runs tests of this file side by side.
    ShowFolder() : _folder(fs::temp_directory_path() / ("quillmoor-show-test-" + std::to_string(getpid())))
    {
        fs::remove_all(_folder);
        const fs::path assets = _folder / "assets";
        const fs::path show = fs::path(QUILLMOOR_TEST_DATA) / "show";
        fs::create_directories(assets / "textures");
        fs::create_directory_symlink(repositoryRoot() / "assets" / "shader", assets / "shader");
        fs::create_directory_symlink(show / "objects", assets / "objects");
        fs::copy_file(show / "animation.json", assets / "animation.json");
        fs::copy_file(show / "settings.ini", assets / "settings.ini");
    }
    ~ShowFolder() { fs::remove_all(_folder); }
    ShowFolder(const ShowFolder&) = delete;
    ShowFolder& operator=(const ShowFolder&) = delete;

    const fs::path& path() const { return _folder; }

private:
    fs::path _folder;
};

// Drives the show's set-up, posing and drawing on the test's context, without a window
// of its own and without sound.
class TestShow : public Quillmoor {
public:
    TestShow() : Quillmoor(ShowSettings(assetRoot() + "settings.ini"), 320, 180, false, 1, DeviceChoice::None) {}

    // F2 as the author lets it go, then the frame that puts the read in place: the show waits
    // for the read only briefly, which a busy machine may outlast.
    void reloadByKey()
    {
        key(KeyInput{KeyAction::Released, GLFW_KEY_F2, 0});
        while (script().reading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        advance(0.0f);
    }
};

// Every slot of the particles the show draws: position and age, then velocity and lifetime.
std::vector<glm::vec4> particleSlots(const ParticleSystem& particles)
{
    const ParticleObject& current = particles._particles[particles._current];
    std::vector<glm::vec4> slots(2 * std::size_t{particles.maximumCount()});
    const auto bytes = static_cast<GLsizeiptr>(particles.maximumCount() * sizeof(glm::vec4));
    glGetNamedBufferSubData(current.vertexBuffer(0)._id, 0, bytes, slots.data());
    glGetNamedBufferSubData(current._auxBuffer->_id, 0, bytes, slots.data() + particles.maximumCount());
    return slots;
}

std::size_t liveParticles(const ParticleSystem& particles)
{
    const std::vector<glm::vec4> slots = particleSlots(particles);
    return static_cast<std::size_t>(std::count_if(slots.begin(), slots.begin() + particles.maximumCount(),
                                                  [](const glm::vec4& state) { return state.w < 1.0f; }));
}

template <typename Record>
std::vector<Record> readBack(const BufferRange& range)
{
    std::vector<Record> records(range.size / sizeof(Record));
    glGetNamedBufferSubData(range.buffer, static_cast<GLintptr>(range.offset), static_cast<GLsizeiptr>(range.size),
                            records.data());
    return records;
}

template <typename Record>
std::vector<Record> readBack(const Buffer& buffer)
{
    return readBack<Record>(BufferRange{buffer._id, 0, buffer._size});
}

class QuillmoorTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        const LogCapture log;
        show.init();
        output = log.text();
    }

    void TearDown() override
    {
        glUseProgram(0);
        GLTest::TearDown();
    }

    const RestoreBoneNames restoreBoneNames; // the show's import names its bones
    ShowFolder folder;
    WorkingDirectory inFolder{folder.path()};
    TestShow show;
    std::string output;
};

TEST_F(QuillmoorTest, SetUpWithoutSoundSaysSoAndNothingElse)
{
    EXPECT_EQ(output, "Could not startup irrklang Sound Engine\n");
}

TEST_F(QuillmoorTest, FillsTheFiveStorageBuffersInTraversalOrder)
{
    const SceneRecords expected = gatherSceneRecords(show.renderer().sceneRoot());
    ASSERT_EQ(expected.objects.size(), 3u); // crate, doll, flag

    const auto objects = readBack<ObjectRecord>(show.renderer().gpu().objects());
    ASSERT_EQ(objects.size(), 3u);
    for (std::size_t k = 0; k < objects.size(); ++k) {
        EXPECT_EQ(objects[k].modelMatrix, expected.objects[k].modelMatrix) << k;
        EXPECT_EQ(objects[k].normalMatrix, expected.objects[k].normalMatrix) << k;
        EXPECT_EQ(objects[k].flagPhase, -1.0f);
    }
    EXPECT_THAT(readBack<std::uint32_t>(show.renderer().gpu().weightOffsets()),
                ::testing::ElementsAre(NotSkinned, 0u, NotSkinned));

    const auto weights = readBack<BoneWeights>(show.renderer().gpu().weights());
    ASSERT_EQ(weights.size(), 4u);
    const auto boneA
        = static_cast<std::size_t>(std::find(boneNames.begin(), boneNames.end(), "ShowBoneA") - boneNames.begin());
    const auto boneB
        = static_cast<std::size_t>(std::find(boneNames.begin(), boneNames.end(), "ShowBoneB") - boneNames.begin());
    ASSERT_LT(boneB, BoneWeights::MaximumBones);
    EXPECT_EQ(weights[0].weights[boneA], 1.0f);
    EXPECT_EQ(weights[3].weights[boneB], 1.0f);

    const auto materials = readBack<FragmentData>(show.renderer().gpu().materials());
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_EQ(materials[0].color, glm::vec4(0.5f, 0.25f, 0.1f, 1.0f));
    EXPECT_EQ(materials[0].shadow, 1u);
    EXPECT_EQ(materials[2].shadow, 0u) << "NOSHADOW material";

    EXPECT_EQ(show.renderer().gpu().bones().size, 64 * boneNames.size());
}

TEST_F(QuillmoorTest, SetsTheLight)
{
    std::array<float, 3> color{}, direction{};
    glGetUniformfv(show.renderer().program()._program, show.renderer().program().getUniformLocation("dirL.color"),
                   color.data());
    glGetUniformfv(show.renderer().program()._program, show.renderer().program().getUniformLocation("dirL.direction"),
                   direction.data());
    EXPECT_THAT(color, ::testing::ElementsAre(1.0f, 1.0f, 1.0f));
    EXPECT_THAT(direction, ::testing::ElementsAre(0.4319342f, -0.8638684f, -0.25916055f));
}

// Columns of the top rows that the doll covers, as (first, last); (-1, -1) when none.
std::pair<int, int> litColumns(const Offscreen& target, int width, int row)
{
    std::pair<int, int> span{-1, -1};
    for (int x = 0; x < width; ++x) {
        const auto pixel = target.pixel(x, row);
        if (pixel[0] > 100 && pixel[1] > 80 && pixel[2] < 100) {
            span.first = span.first < 0 ? x : span.first;
            span.second = x;
        }
    }
    return span;
}

TEST_F(QuillmoorTest, DrawsTheSkinnedDollWhereItsBonesPutIt)
{
    constexpr int Size = 64;
    Keyframe view; // from (0, 1, 10) looking down -z, 4 units wide
    view.position = {0.0f, 1.0f, 10.0f};
    view.rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);
    view.scale = 4.0f;
    show.camera().applyKeyframe(view, true);

    const Offscreen target(Size, Size);
    // The view shows y from -0.575 to 2.575, so the doll (y 0 to 2) covers rows 12 to 52.
    const int upperRow = 48;
    const int lowerRow = 13;
    // The doll alone: the particles a seek to 1 s brings would light pixels beside it.
    show.renderer().particles().setSpawnRate(0.0);

    show.seek(0.0f);
    show.advance(0.0f);
    show.render(0.0f);
    const auto restTop = litColumns(target, Size, upperRow);
    const auto restBottom = litColumns(target, Size, lowerRow);

    show.seek(1.0f);
    show.advance(0.0f);
    show.render(0.0f);
    const auto liftedTop = litColumns(target, Size, upperRow);
    const auto liftedBottom = litColumns(target, Size, lowerRow);

    ASSERT_GE(restTop.first, 0) << "the doll is not drawn at rest";
    EXPECT_NEAR((restTop.first + restTop.second) / 2.0, Size / 2.0, 2.0);
    EXPECT_NEAR(liftedBottom.first, restBottom.first, 1) << "the lower edge follows the bone that stays";
    EXPECT_NEAR(liftedBottom.second, restBottom.second, 1);
    // 1.5 units of 5.6 across 64 pixels: the upper edge moves about 17 pixels right.
    EXPECT_NEAR(liftedTop.first - restTop.first, 17, 3);
}

KeyInput released(int key)
{
    return KeyInput{KeyAction::Released, key};
}

using QuillmoorSettingsTest = GLTest;

// The settings are read with the author's script, not again after each of the show's own
// edits: a bad value is said once however many keys K places.
TEST_F(QuillmoorSettingsTest, ABadSettingIsSaidOnceAcrossTheShowsOwnEdits)
{
    const RestoreBoneNames restoreBoneNames;
    const ShowFolder folder;
    const fs::path assets = folder.path() / "assets";
    std::ofstream(assets / "settings.ini", std::ios::app) << "\n[FirstTrack]\nbeatsPerMinute = 90abc\n";
    // A camera for K to place keys of: the crate again, under a camera's name.
    fs::remove(assets / "objects");
    fs::copy(fs::path(QUILLMOOR_TEST_DATA) / "show" / "objects", assets / "objects");
    fs::copy_file(assets / "objects" / "Crate.obj", assets / "objects" / "CameraRig.obj");
    std::ofstream(assets / "animation.json")
        << R"({"CameraRig": {"ObjectAnimation": [[0, [0, 1, 10], [0, 0, 0], 4]]}})";
    const WorkingDirectory inFolder{folder.path()};
    // The settings are read as the show is made.
    const LogCapture log;
    TestShow show;
    ASSERT_EQ(show.init(), Application::Start::Ready);
    const std::size_t keys = show.script().cameraTrack().keys.size();
    for (int edit = 0; edit < 10; ++edit) {
        show.seek(0.25f * static_cast<float>(edit + 1));
        show.advance(0.0f);
        show.key(released(GLFW_KEY_K));
    }
    EXPECT_EQ(show.script().cameraTrack().keys.size(), keys + 10) << log.text();
    const std::string text = log.text();
    std::size_t said = 0;
    for (std::size_t at = text.find("90abc"); at != std::string::npos; at = text.find("90abc", at + 1)) {
        ++said;
    }
    EXPECT_EQ(said, 1u) << text;
}

// A show whose camera is the crate again under a camera's name, with an object's track beside
// the camera's, so that K, the overlay's edits and undo all have keys to work on.
class AuthoredShow {
public:
    AuthoredShow()
    {
        fs::remove(assets() / "objects");
        fs::copy(fs::path(QUILLMOOR_TEST_DATA) / "show" / "objects", assets() / "objects");
        fs::copy_file(assets() / "objects" / "Crate.obj", assets() / "objects" / "CameraRig.obj");
        write(Script);
    }

    static constexpr const char* Script
        = R"({"CameraRig": {"ObjectAnimation": [[0, [0, 1, 10], [0, 0, 0], 4], [48, [0, 2, 10], [0, 0, 0], 4]]},
             "Crate": {"ObjectAnimation": [[0, [0, 0, 0], [0, 0, 0]], [24, [0, 3, 0], [0, 0, 0]]]}})";

    fs::path assets() const { return folder.path() / "assets"; }
    void write(const std::string& script) const { std::ofstream(assets() / "animation.json") << script; }

    const RestoreBoneNames restoreBoneNames;
    const ShowFolder folder;
    const WorkingDirectory inFolder{folder.path()};
};

using QuillmoorFollowTest = GLTest;

// However a script is put in place, it is one revision, and the frame after it tells each of
// the show's followers once; a frame without one, and a route that puts nothing in place,
// tell none.
TEST_F(QuillmoorFollowTest, EachScriptPutInPlaceIsFollowedOnceByEachFollower)
{
    using Follower = Quillmoor::Follower;
    using Told = std::map<Follower, int>;
    const AuthoredShow authored;
    TestShow show;
    Told told;
    show.setFollowerMarks([&told](Follower follower) { ++told[follower]; });
    const LogCapture log;
    ASSERT_EQ(show.init(), Application::Start::Ready);
    EXPECT_EQ(told, (Told{{Follower::Renderer, 1}, {Follower::Transport, 1}, {Follower::Beats, 1}}))
        << "the first load, before there is an overlay";
    show.attachOverlay(window());
    show.setOverlayShown(true);

    const auto selectCrateKey = [&show] { show.overlay()->selection().click(KeyRef{1, 0}, false); };
    struct Route {
        const char* name;
        std::function<void()> take;
        int revisions;
    };
    const Route routes[] = {
        {"F2", [&] { show.reloadByKey(); }, 1},
        {"a save",
         [&] {
             authored.write(std::string(AuthoredShow::Script) + "\n");
             // A save is seen by a later frame, and read off the frame's thread.
             const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             const std::uint64_t before = show.script().revision();
             while (show.script().revision() == before && std::chrono::steady_clock::now() < deadline) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                 show.advance(0.0f);
             }
         },
         1},
        {"K", [&] { show.key(released(GLFW_KEY_K)); }, 1},
        {"a drag",
         [&] {
             selectCrateKey();
             TracksRequests drag;
             drag.move = 12.0;
             show.authoring().follow(drag);
         },
         1},
        {"the inspector",
         [&] {
             selectCrateKey();
             EntryChange values;
             values.position = glm::dvec3(0.0, 5.0, 0.0);
             TracksRequests enter;
             enter.change = std::pair{KeyRef{1, 0}, values};
             show.authoring().follow(enter);
         },
         1},
        {"Delete",
         [&] {
             selectCrateKey();
             show.key(released(GLFW_KEY_DELETE));
         },
         1},
        {"undo",
         [&] {
             show.key(KeyInput{KeyAction::Released, GLFW_KEY_Z, GLFW_MOD_CONTROL});
         },
         1},
        {"redo",
         [&] {
             show.key(KeyInput{KeyAction::Released, GLFW_KEY_Y, GLFW_MOD_CONTROL});
         },
         1},
        {"a failed reload",
         [&] {
             authored.write(R"({"Crate": {"ObjectAnimation": [[0, [0, 9, 0)");
             show.reloadByKey();
         },
         0},
        {"nothing at all", [] {}, 0},
    };
    for (const Route& route : routes) {
        told.clear();
        const std::uint64_t before = show.script().revision();
        route.take();
        for (int frame = 0; frame < 3; ++frame) {
            show.advance(0.0f);
            show.render(0.0f);
        }
        const int revisions = static_cast<int>(show.script().revision() - before);
        EXPECT_EQ(revisions, route.revisions) << route.name << "\n" << log.text();
        const Told once{{Follower::Renderer, revisions},
                        {Follower::Transport, revisions},
                        {Follower::Beats, revisions},
                        {Follower::Overlay, revisions}};
        EXPECT_EQ(told, revisions ? once : Told{}) << route.name;
    }
}

// A scene made again (models brought in while the show plays) keeps the author's overlay: its
// selection and inspector still steer the edits.
TEST_F(QuillmoorFollowTest, TheSceneMadeAgainKeepsTheOverlayForTheAuthorsEdits)
{
    const AuthoredShow authored;
    TestShow show;
    const LogCapture log;
    ASSERT_EQ(show.init(), Application::Start::Ready);
    show.attachOverlay(window());
    show.setOverlayShown(true);
    show.remakeScene();
    show.advance(0.0f);
    show.render(0.0f);
    ASSERT_EQ(show.script().rows().at(1).ticks.size(), 2u);
    show.overlay()->selection().click(KeyRef{1, 0}, false);
    show.key(released(GLFW_KEY_DELETE));
    EXPECT_EQ(show.script().rows().at(1).ticks.size(), 1u) << "the key selected on the overlay is deleted\n"
                                                           << log.text();
}

// The scene program after an edit that adds a uniform and moves every other one.
std::string editedSceneShader(std::string source)
{
    const std::string declared
        = "uniform DirectionalLight dirL;\nuniform vec3 camera_world;\nuniform vec3 feetPosition;\n";
    const std::string used = "fragColor = vec4(toDisplay(color), 1.0);";
    const auto at = source.find(declared);
    const auto use = source.find(used);
    if (at == std::string::npos || use == std::string::npos) {
        return {};
    }
    source.replace(use, used.size(), "fragColor = vec4(toDisplay(color) + brightness, 1.0);");
    source.replace(
        at, declared.size(),
        "layout(location = 11) uniform vec3 feetPosition;\nuniform float brightness;\n"
        "layout(location = 2) uniform vec3 camera_world;\nlayout(location = 5) uniform DirectionalLight dirL;\n");
    return source;
}

TEST_F(QuillmoorTest, F5KeepsThePictureWithUnchangedAndWithEditedShaders)
{
    constexpr int Size = 48;
    Keyframe view; // the crate, the doll and the flag from the front
    view.position = {0.0f, 1.0f, 10.0f};
    view.rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);
    view.scale = 12.0f;
    show.camera().applyKeyframe(view, true);
    const Offscreen target(Size, Size);
    const auto picture = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        show.render(0.0f);
        return readPixels(Size, Size);
    };
    show.advance(0.0f);
    const std::vector<unsigned char> before = picture();
    ASSERT_GT(std::count_if(before.begin(), before.end(), [](unsigned char c) { return c > 40; }), 100)
        << "the scene is not in view";

    show.key(released(GLFW_KEY_F5));
    EXPECT_EQ(picture(), before) << "F5 with unchanged sources changed pixels";

    // The sources are edited in a copy of the shader folder in place of the link to it.
    const fs::path shaders = fs::path("assets") / "shader";
    fs::remove(shaders);
    fs::copy(repositoryRoot() / "assets" / "shader", shaders);
    std::ifstream original(shaders / "phongPhong.frag");
    const std::string edited = editedSceneShader(std::string(std::istreambuf_iterator<char>(original), {}));
    ASSERT_FALSE(edited.empty()) << "the scene shader no longer has the lines this test edits";
    std::ofstream(shaders / "phongPhong.frag") << edited;
    const GLint lightBefore = show.renderer().program().getUniformLocation("dirL.color");
    show.key(released(GLFW_KEY_F5));
    EXPECT_NE(show.renderer().program().getUniformLocation("dirL.color"), lightBefore)
        << "the edit was meant to move the light";
    EXPECT_EQ(picture(), before) << "the light no longer applies after an edit";
}

// F5 rebuilds the scene's, the particles', the camera path's and the handles' programs; one that does not
// build draws on, and its compiler's lines stay as the show's shader problem until F5 builds all.
TEST_F(QuillmoorTest, F5KeepsAProgramThatDoesNotBuildAsTheProblemUntilOneDoes)
{
    const fs::path shaders = fs::path("assets") / "shader";
    fs::remove(shaders);
    fs::copy(repositoryRoot() / "assets" / "shader", shaders);
    struct Case {
        std::string file;
        Shader& program;
    };
    const Case cases[] = {
        {"particles.comp", *show.renderer().particles()._computeShader},
        {"camerapath.vert", show.cameraPath().program()},
        {"handles.frag", show.selectionMarks().program()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const GLuint broken = c.program._program;
        const GLuint scene = show.renderer().program()._program;
        fs::copy_file(shaders / c.file, shaders / "good", fs::copy_options::overwrite_existing);
        std::ofstream(shaders / c.file) << "#version 460 core\nvoid main() { oops }\n";
        const std::string said = "Failed to compile shader: ./assets/shader/" + c.file;
        {
            const LogCapture log;
            show.key(released(GLFW_KEY_F5));
            EXPECT_THAT(log.text(), ::testing::StartsWith(said));
        }
        clearErrors(); // the driver's own report of the compiler's complaint
        EXPECT_THAT(show.shaderProblem(), ::testing::StartsWith(said));
        EXPECT_EQ(c.program._program, broken) << "a failed rebuild keeps the last good program";
        EXPECT_NE(show.renderer().program()._program, scene) << "the scene's program was rebuilt all the same";
        fs::rename(shaders / "good", shaders / c.file);
        const LogCapture log;
        show.key(released(GLFW_KEY_F5));
        EXPECT_EQ(log.text(), "");
        EXPECT_EQ(show.shaderProblem(), "");
        EXPECT_NE(c.program._program, broken);
    }
}

// A film (a capture or a storyboard) never shows the author's guides unless asked to with
// --overlay, even were its camera the free one.
TEST_F(QuillmoorTest, TheCameraPathGoesWithTheFreeCameraAndIntoAFilmOnlyWithItsOverlay)
{
    EXPECT_FALSE(show.cameraPathShown()) << "the scripted camera";
    show.key(released(GLFW_KEY_C));
    EXPECT_TRUE(show.cameraPathShown());
    show.key(released(GLFW_KEY_C));
    EXPECT_FALSE(show.cameraPathShown());

    Quillmoor film(ShowSettings(assetRoot() + "settings.ini"), 320, 180, false, 1, DeviceChoice::None,
                   Quillmoor::Playback::Offline);
    ASSERT_EQ(film.init(), Application::Start::Ready);
    film.key(released(GLFW_KEY_C));
    EXPECT_FALSE(film.cameraPathShown()) << "filmed without --overlay";
    film.attachOverlay(window());
    film.setOverlayShown(true);
    EXPECT_TRUE(film.cameraPathShown()) << "filmed with --overlay";
}

// The waveform is a decode of all the music: a film whose overlay is never shown (a capture
// without --overlay) never makes one, and a shown overlay gets it soon after.
TEST_F(QuillmoorTest, TheWaveformIsWorkedOutOnlyOnceTheOverlayIsShown)
{
    Quillmoor film(ShowSettings(assetRoot() + "settings.ini"), 320, 180, false, 1, DeviceChoice::None,
                   Quillmoor::Playback::Offline);
    ASSERT_EQ(film.init(), Application::Start::Ready);
    film.attachOverlay(window());
    film.render(0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(film.overlayState().waveform.empty()) << "worked out for an overlay never shown";
    film.setOverlayShown(true);
    film.render(0.0f);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (film.overlayState().waveform.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(film.overlayState().waveform.empty());
}

// A capture hands its mix over: the overlay drawn into it shows the waveform from the first
// frame, worked out from the music the capture decoded, the same as from the files.
TEST_F(QuillmoorTest, ACapturesOverlayTakesItsWaveformFromTheCapturesMusic)
{
    Quillmoor film(ShowSettings(assetRoot() + "settings.ini"), 320, 180, false, 1, DeviceChoice::None,
                   Quillmoor::Playback::Offline);
    ASSERT_EQ(film.init(), Application::Start::Ready);
    film.attachOverlay(window());
    const OfflineMix mix(assetRoot(), film.musicPlan(), film.lastKeyTime(), 48000, false);
    film.useMusic(mix);
    film.setOverlayShown(true);
    film.render(0.0f);
    const std::vector<float> fromMix(film.overlayState().waveform.begin(), film.overlayState().waveform.end());
    ASSERT_FALSE(fromMix.empty()) << "ready for the first frame";

    const Waveform fromFiles(assetRoot(), film.musicPlan(), film.lastKeyTime());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fromFiles.peaks().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(fromMix, std::vector<float>(fromFiles.peaks().begin(), fromFiles.peaks().end()));
}

TEST_F(QuillmoorTest, OffersTheClipsOfTheModelEachScheduleDrives)
{
    const std::map<std::string, std::vector<std::string>> expected{{"Doll", {"Lift"}}};
    EXPECT_EQ(show.script().clipNames(), expected);
}

std::string printed(TestShow& show, int key)
{
    const LogCapture log;
    show.key(released(key));
    return log.text();
}

TEST_F(QuillmoorTest, PrintsTheTimeAndTheCameraKeyframeInTheScriptsForm)
{
    show.seek(12.5f);
    EXPECT_EQ(printed(show, GLFW_KEY_T), "Time: 12.5, Ticks: 300\n");
    EXPECT_EQ(printed(show, GLFW_KEY_X), ",[\n0,\n[ -30, 10, 5.5 ],\n[ -0, -90.1, 0 ],\n60\n]\n");
}

TEST_F(QuillmoorTest, PauseStepAndRestartDriveTheClock)
{
    show.transport().applySettings(1.0f, 100.0f, false);
    show.seek(100.0f);
    show.advance(0.1f);
    EXPECT_FLOAT_EQ(show.transport().clock().time(), 100.0f + 0.033333335f)
        << "a long frame advances a thirtieth of a second";

    show.key(released(GLFW_KEY_P));
    const float pausedAt = show.transport().clock().time();
    show.advance(0.01f);
    EXPECT_EQ(show.transport().clock().time(), pausedAt);

    show.key(released(GLFW_KEY_N));
    show.advance(0.01f);
    EXPECT_FLOAT_EQ(show.transport().clock().time(), pausedAt + 0.01f) << "N runs exactly one frame";
    show.advance(0.01f);
    EXPECT_FLOAT_EQ(show.transport().clock().time(), pausedAt + 0.01f) << "and the show stays paused";

    show.key(KeyInput{KeyAction::Pressed, GLFW_KEY_P});
    EXPECT_TRUE(show.transport().clock().paused()) << "keys act on release only";
    show.key(released(GLFW_KEY_P));
    show.transport().setSpeed(2.0f);
    show.advance(0.01f);
    EXPECT_FLOAT_EQ(show.transport().clock().time(), pausedAt + 0.03f);

    show.advance(0.1f);
    EXPECT_GT(liveParticles(show.renderer().particles()), 0u);
    show.key(released(GLFW_KEY_P));
    show.key(released(GLFW_KEY_F1));
    EXPECT_EQ(show.transport().clock().time(), 100.0f);
    EXPECT_FALSE(show.transport().clock().paused());
    show.advance(0.0f);
    // A restart inside the show shows the particles the show has there, as a seek does.
    const std::vector<glm::vec4> restarted = particleSlots(show.renderer().particles());
    EXPECT_GT(liveParticles(show.renderer().particles()), 300u);
    show.seek(50.0f);
    show.advance(0.0f);
    show.seek(100.0f);
    show.advance(0.0f);
    EXPECT_TRUE(particleSlots(show.renderer().particles()) == restarted);

    // From the show's start, F1 starts clean.
    show.transport().applySettings(1.0f, 0.0f, false);
    show.key(released(GLFW_KEY_F1));
    show.advance(0.0f);
    EXPECT_EQ(liveParticles(show.renderer().particles()), 0u) << "the frame after F1 starts without particles";
}

TEST_F(QuillmoorTest, SeekingWhilePausedShowsTheNewTimeAtOnceAndStaysPaused)
{
    show.key(released(GLFW_KEY_P));
    show.seek(0.0f);
    show.advance(0.0f);
    const auto atRest = readBack<glm::mat4>(show.renderer().gpu().bones());
    show.advance(0.1f);
    EXPECT_EQ(readBack<glm::mat4>(show.renderer().gpu().bones()), atRest) << "paused: nothing moves";

    // A burst of particles to be cleared.
    show.key(released(GLFW_KEY_P));
    show.advance(0.1f);
    ASSERT_GT(liveParticles(show.renderer().particles()), 0u);
    show.key(released(GLFW_KEY_P));

    // The doll's clip lifts its upper bone in its first second.
    show.seek(0.0f);
    show.key(released(GLFW_KEY_RIGHT));
    show.advance(0.1f);
    EXPECT_EQ(show.transport().clock().time(), ShowControls::SeekStep);
    EXPECT_TRUE(show.transport().clock().paused());
    // A seek brings the particles that belong to the new time: those of the 3.5 s before it.
    const std::vector<glm::vec4> sought = particleSlots(show.renderer().particles());
    EXPECT_GT(liveParticles(show.renderer().particles()), 300u);
    show.seek(ShowControls::SeekStep);
    show.advance(0.1f);
    EXPECT_TRUE(particleSlots(show.renderer().particles()) == sought) << "the same wherever the seek came from";
    show.seek(1.0f);
    show.advance(0.1f);
    const auto lifted = readBack<glm::mat4>(show.renderer().gpu().bones());
    ASSERT_NE(lifted, atRest) << "the frame after a seek shows the new time although paused";
    EXPECT_EQ(show.transport().clock().time(), 1.0f);
    show.seek(0.0f);
    show.advance(0.1f);
    EXPECT_EQ(readBack<glm::mat4>(show.renderer().gpu().bones()), atRest) << "and so does the next seek";

    show.seek(-10.0f);
    EXPECT_EQ(show.transport().clock().time(), 0.0f);
    show.seek(1e6f);
    EXPECT_EQ(show.transport().clock().time(), static_cast<float>(show.transport().timeline().end()));
}

// A script read again (or edited) while paused is drawn at once, at the same time: the frame
// after it holds the new pose, where before it held the old one until Play.
TEST_F(QuillmoorTest, AScriptChangedWhilePausedIsDrawnAtOnceAtTheSameTime)
{
    const auto crateAt = [this](float y) {
        const auto records = readBack<ObjectRecord>(show.renderer().gpu().objects());
        return std::any_of(records.begin(), records.end(),
                           [y](const ObjectRecord& record) { return record.modelMatrix[3].y == y; });
    };
    show.key(released(GLFW_KEY_P));
    show.seek(1.0f);
    show.advance(0.1f);
    for (const float y : {7.0f, 9.0f}) {
        ASSERT_FALSE(crateAt(y));
        std::ofstream("assets/animation.json")
            << R"({"Crate": {"ObjectAnimation": [[0, [0, )" << y << R"(, 0], [0, 0, 0]]]}})";
        show.reloadByKey();
        show.advance(0.1f);
        EXPECT_TRUE(crateAt(y)) << y;
        EXPECT_EQ(show.transport().clock().time(), 1.0f);
        EXPECT_TRUE(show.transport().clock().paused());
    }
}

// A clip entry added from the show, then set to loop: past the clip's end the
// doll's bones stand where they stood that much earlier, where before they held the last pose.
TEST_F(QuillmoorTest, AClipEntryAddedAndSetToLoopPlaysItsClipAgain)
{
    std::ofstream("assets/animation.json") << "{\"Crate\": null}\n";
    show.reloadByKey();
    SceneObject& root = show.renderer().sceneRoot();
    float length = 0.0f;
    root.traverse([&length](SceneObject* node) {
        if (const auto* bone = dynamic_cast<ArmatureObject*>(node); bone && bone->_animations.contains("Lift")) {
            length = std::max(length, bone->_animations.at("Lift").times.back());
        }
    });
    ASSERT_GT(length, 0.0f);
    const auto bonesAt = [this](float time) {
        show.seek(time);
        show.advance(0.0f);
        return readBack<glm::mat4>(show.renderer().gpu().bones());
    };
    show.key(released(GLFW_KEY_P));
    show.seek(0.0f);
    show.authoring().addClip(*SceneObject::findByName(&root, "Doll"), "Lift", true);
    EXPECT_EQ(show.script().text(), "{\"Crate\": null,\"Doll\": {\"RiggedAnimation\": [[0, \"Lift\"]]}}\n");
    const auto early = bonesAt(length * 0.5f);
    const auto held = bonesAt(length * 1.5f);
    ASSERT_NE(early, held) << "the clip moves the bones";

    // As the inspector's loop box writes it.
    const std::string looping = "{\"Crate\": null,\"Doll\": {\"RiggedAnimation\": [[0, \"Lift\", \"loop\"]]}}\n";
    EntryChange loop;
    loop.loops = true;
    ASSERT_EQ(changeEntry(show.script().text(), {"Doll", ClipsField}, 0, loop).text, looping);
    std::ofstream("assets/animation.json") << looping;
    show.reloadByKey();
    const auto looped = bonesAt(length * 1.5f);
    ASSERT_EQ(looped.size(), early.size());
    for (std::size_t i = 0; i < looped.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                EXPECT_NEAR(looped[i][c][r], early[i][c][r], 1e-3f) << "bone " << i;
            }
        }
    }
}

TEST_F(QuillmoorTest, ShiftHeldAtThePressMakesTheLongSeekEvenIfLetGoFirst)
{
    show.seek(100.0f);
    show.key(KeyInput{KeyAction::Pressed, GLFW_KEY_LEFT, GLFW_MOD_SHIFT});
    show.key(KeyInput{KeyAction::Released, GLFW_KEY_LEFT, 0});
    EXPECT_EQ(show.transport().clock().time(), 100.0f - ShowControls::LongSeekStep);
    show.key(KeyInput{KeyAction::Pressed, GLFW_KEY_RIGHT, 0});
    show.key(KeyInput{KeyAction::Released, GLFW_KEY_RIGHT, 0});
    EXPECT_EQ(show.transport().clock().time(), 100.0f - ShowControls::LongSeekStep + ShowControls::SeekStep);
    show.key(KeyInput{KeyAction::Released, GLFW_KEY_HOME, 0});
    EXPECT_EQ(show.transport().clock().time(), show.transport().clock().timeOffset());
}

TEST_F(QuillmoorTest, ReloadKeepsTheClockAndABrokenScriptKeepsTheLastGoodOne)
{
    std::ofstream("assets/animation.json") << R"({"Camera": {"ObjectAnimation": [[0, [1, 2, 3], [0, 0, 0], 20]]}})";
    // The fixture has no object named Camera: the member drives nothing, and the load says so.
    show.seek(42.0f);
    show.transport().setSpeed(2.0f); // as the overlay's speed field does
    {
        const LogCapture log;
        show.reloadByKey();
        EXPECT_EQ(log.text(), "Warning: The member \"Camera\" of ./assets/animation.json names no object of the "
                              "scene, so it drives nothing.\n");
    }
    show.advance(0.0f); // the frame that follows the script put in place
    EXPECT_EQ(show.transport().clock().time(), 42.0f);
    EXPECT_EQ(show.transport().clock().speed(), 2.0f) << "a reload keeps the speed chosen while playing";
    EXPECT_TRUE(show.script().cameraTrack().keys.empty());

    std::ofstream("assets/animation.json") << R"({"Crate": {"ObjectAnimation": [[0, [0, 7, 0], [0, 0, 0]]]}})";
    show.reloadByKey();
    SceneObject* crate = SceneObject::findByName(&show.renderer().sceneRoot(), "Crate");
    ASSERT_TRUE(crate->_animation);
    EXPECT_EQ(crate->_animation->keys.at(0).position.y, 7.0f);

    std::ofstream("assets/animation.json") << R"({"Crate": {"ObjectAnimation": [[0, [0, 9, 0)";
    std::string reported;
    {
        const LogCapture log;
        show.reloadByKey();
        reported = log.text();
    }
    EXPECT_THAT(reported,
                ::testing::StartsWith("Error: Could not load the animation script ./assets/animation.json: "));
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1);
    EXPECT_EQ(crate->_animation->keys.at(0).position.y, 7.0f);
    EXPECT_EQ(show.transport().clock().time(), 42.0f);
}

std::vector<std::uint32_t> drawnNodes(const BufferRange& commands, std::uint32_t count)
{
    std::vector<std::uint32_t> nodes;
    for (const auto& command : readBack<DrawElementsIndirectCommand>(commands)) {
        if (nodes.size() < count) {
            nodes.push_back(command.baseInstance);
        }
    }
    return nodes;
}

// The nodes whose bounds the camera sees, as the GPU must get them: every one once.
std::vector<std::uint32_t> nodesInView(TestShow& show)
{
    const ViewVolume volume(show.camera()._projection * show.camera()._view);
    std::vector<std::uint32_t> seen;
    const auto bounds = show.renderer().gpu().culling().bounds();
    for (std::uint32_t k = 0; k < bounds.size(); ++k) {
        if (volume.sees(bounds[k])) {
            seen.push_back(k);
        }
    }
    return seen;
}

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> nodes)
{
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

void look(TestShow& show, glm::vec3 from)
{
    Keyframe view; // looking down -z, 4 units wide
    view.position = from;
    view.rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);
    view.scale = 4.0f;
    show.camera().applyKeyframe(view, true);
}

// Pixels of the crate's lit wood: red over green over blue, and not the black clear colour.
int woodPixels(const Offscreen& target, int size)
{
    int count = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const auto p = target.pixel(x, y);
            count += p[0] > 60 && p[0] > p[1] + 20 && p[1] > p[2] ? 1 : 0;
        }
    }
    return count;
}

TEST_F(QuillmoorTest, DrawsOnlyTheObjectsInViewEachWithItsOwnRecords)
{
    constexpr int Size = 64;
    const Offscreen target(Size, Size);
    constexpr std::uint32_t Crate = 0; // the crate stands at x 40 to 41, the doll at 0
    show.seek(0.0f);
    show.advance(0.0f);

    look(show, {0.0f, 1.0f, 10.0f});
    show.render(0.0f);
    DrawCounts counts = show.renderer().gpu().drawn();
    EXPECT_THAT(readBack<std::uint32_t>(show.renderer().gpu().drawCounts()),
                ::testing::ElementsAre(counts.opaque, counts.cutout));
    const auto dollView = sorted(drawnNodes(show.renderer().gpu().opaqueCommands(), counts.opaque));
    EXPECT_EQ(dollView, nodesInView(show));
    EXPECT_THAT(dollView, ::testing::Not(::testing::Contains(Crate)));
    EXPECT_EQ(woodPixels(target, Size), 0);
    // Drawn first now, the doll still finds its own records: it stands where its bones put it.
    EXPECT_GE(litColumns(target, Size, 40).first, 0);
    const std::vector<unsigned char> culled = readPixels(Size, Size);

    show.renderer().gpu().setCulling(false);
    show.render(0.0f);
    EXPECT_EQ(show.renderer().gpu().drawn().opaque + show.renderer().gpu().drawn().cutout, 3u);
    EXPECT_EQ(readPixels(Size, Size), culled) << "what is out of view draws no pixel";
    show.renderer().gpu().setCulling(true);

    look(show, {40.5f, 1.0f, 10.0f});
    show.render(0.0f);
    counts = show.renderer().gpu().drawn();
    EXPECT_THAT(drawnNodes(show.renderer().gpu().opaqueCommands(), counts.opaque), ::testing::ElementsAre(Crate));
    EXPECT_GT(woodPixels(target, Size), 100) << "the crate in its own wood colour";
    EXPECT_EQ(litColumns(target, Size, 40).first, -1) << "and the doll is not drawn over it";
}

TEST_F(QuillmoorTest, BindsTheRecordsOfTheFrameLastPosed)
{
    // Seven frames: each region of the ring is written twice or more; the crate rises to 1 s.
    for (int frame = 0; frame < 7; ++frame) {
        show.seek(0.15f * static_cast<float>(frame));
        show.advance(0.0f);
        show.render(0.0f);
        const BufferRange objects = show.renderer().gpu().objects();
        GLint buffer = 0;
        GLint64 start = -1;
        glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 0, &buffer);
        glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_START, 0, &start);
        EXPECT_EQ(static_cast<GLuint>(buffer), objects.buffer);
        EXPECT_EQ(static_cast<std::uint64_t>(start), objects.offset);
        const auto records = readBack<ObjectRecord>(objects);
        const auto crate = records.at(0);
        EXPECT_FLOAT_EQ(crate.modelMatrix[3].y, 3.0f * show.transport().clock().time()) << "frame " << frame;
        // Each region of the ring holds every record, those that did not move included.
        const std::vector<ObjectRecord>& posed = show.renderer().objectRecords();
        ASSERT_EQ(records.size(), posed.size());
        EXPECT_EQ(std::memcmp(records.data(), posed.data(), posed.size() * sizeof(ObjectRecord)), 0) << frame;
    }
}

// What a frame drew: the counts, the commands in their order, and the picture.
struct DrawnFrame {
    std::uint32_t opaque = 0;
    std::uint32_t cutout = 0;
    std::vector<std::uint32_t> commands; // the drawn commands' words, opaque then alpha-tested
    std::vector<unsigned char> pixels;
};

DrawnFrame drawnFrame(TestShow& show, int width, int height)
{
    const SceneGpu& gpu = show.renderer().gpu();
    const auto counts = readBack<std::uint32_t>(gpu.drawCounts());
    DrawnFrame frame{counts.at(0), counts.at(1), {}, readPixels(width, height)};
    const auto append = [&frame](const BufferRange& range, std::uint32_t count) {
        const auto commands = readBack<DrawElementsIndirectCommand>(range);
        for (std::uint32_t i = 0; i < count && i < commands.size(); ++i) {
            const DrawElementsIndirectCommand& c = commands[i];
            frame.commands.insert(frame.commands.end(), {c.count, c.instanceCount, c.firstIndex,
                                                         static_cast<std::uint32_t>(c.baseVertex), c.baseInstance});
        }
    };
    append(gpu.opaqueCommands(), frame.opaque);
    append(gpu.cutoutCommands(), frame.cutout);
    return frame;
}

// The frame drawn once with the CPU's culling and once with the GPU's, as posed last.
std::pair<DrawnFrame, DrawnFrame> bothPaths(TestShow& show, int width, int height)
{
    SceneGpu& gpu = show.renderer().gpu();
    gpu.setCullingPath(CullingPath::Cpu);
    show.render(0.0f);
    DrawnFrame cpu = drawnFrame(show, width, height);
    gpu.setCullingPath(CullingPath::Gpu);
    EXPECT_EQ(gpu.cullingPath(), CullingPath::Gpu) << "the GPU's culling program builds";
    show.render(0.0f);
    DrawnFrame onGpu = drawnFrame(show, width, height);
    EXPECT_EQ(gpu.drawn().opaque, onGpu.opaque) << "the counts read back are the counts drawn";
    return {std::move(cpu), std::move(onGpu)};
}

TEST_F(QuillmoorTest, CullingOnTheGpuDrawsTheCpusCommandsInTheirOrderAndTheSamePicture)
{
    constexpr int Size = 64;
    const Offscreen target(Size, Size);
    struct Case {
        float time;
        glm::vec3 from;
        float width;
        bool cull;
        const char* what;
    };
    const Case cases[] = {
        {0.0f, {0.0f, 1.0f, 10.0f}, 4.0f, true, "the skinned doll alone"},
        {0.5f, {40.5f, 1.0f, 10.0f}, 4.0f, true, "the crate alone, moved on"},
        {0.25f, {20.0f, 1.0f, 10.0f}, 60.0f, true, "everything, far out"},
        {0.25f, {20.0f, 1.0f, 10.0f}, 60.0f, false, "everything, without culling"},
        {0.0f, {0.0f, 500.0f, 10.0f}, 4.0f, true, "nothing"},
        {1.0f, {0.0f, 500.0f, 10.0f}, 4.0f, false, "nothing in view, without culling"},
    };
    for (const Case& c : cases) {
        show.seek(c.time);
        show.advance(0.0f);
        Keyframe view; // looking down -z
        view.position = c.from;
        view.rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);
        view.scale = c.width;
        show.camera().applyKeyframe(view, true);
        show.renderer().gpu().setCulling(c.cull);
        const auto [cpu, gpu] = bothPaths(show, Size, Size);
        EXPECT_EQ(gpu.opaque, cpu.opaque) << c.what;
        EXPECT_EQ(gpu.cutout, cpu.cutout) << c.what;
        EXPECT_EQ(gpu.commands, cpu.commands) << c.what;
        EXPECT_TRUE(gpu.pixels == cpu.pixels) << c.what;
    }
    show.renderer().gpu().setCulling(true);
}

// The real show, drawn with and without culling at moments across it: culling and the
// order of the draws may change no more than the few pixels where equal depths meet.
using RealShowTest = GLTest;

TEST_F(RealShowTest, FramesMatchTheSameFramesDrawnWithoutCulling)
{
    WorkingDirectory inRepository{repositoryRoot()};
    TestShow show;
    {
        const LogCapture quiet; // the real show's start-up lines are not what this test is about
        show.init();
    }
    constexpr int Width = 320;
    constexpr int Height = 180;
    const Offscreen target(Width, Height);
    bool culledSome = false;
    for (const float moment : {20.0f, 60.0f, 124.0f, 200.0f}) {
        show.seek(moment);
        show.advance(0.0f);
        show.renderer().gpu().setCulling(true);
        show.render(0.0f);
        const DrawCounts culled = show.renderer().gpu().drawn();
        const std::vector<unsigned char> withCulling = readPixels(Width, Height);
        show.renderer().gpu().setCulling(false);
        show.render(0.0f);
        const DrawCounts all = show.renderer().gpu().drawn();
        const std::vector<unsigned char> without = readPixels(Width, Height);
        culledSome = culledSome || culled.opaque + culled.cutout < all.opaque + all.cutout;

        int different = 0;
        for (std::size_t i = 0; i < without.size(); i += 4) {
            different += std::memcmp(&without[i], &withCulling[i], 3) != 0 ? 1 : 0;
        }
        EXPECT_LE(different, Width * Height / 500) << "at " << moment << " s";
    }
    EXPECT_TRUE(culledSome) << "the camera never left anything out of view";
    glUseProgram(0);
}

// The real show's frames, its leaves, flag, twisting tower and skinned character among them,
// culled on the GPU: the very commands, in the very order, and the very picture of the CPU's.
TEST_F(RealShowTest, CullingOnTheGpuDrawsTheCpusFrames)
{
    WorkingDirectory inRepository{repositoryRoot()};
    TestShow show;
    {
        const LogCapture quiet;
        show.init();
    }
    constexpr int Width = 320;
    constexpr int Height = 180;
    const Offscreen target(Width, Height);
    for (const float moment : {5.0f, 60.0f, 124.0f, 200.0f, 235.0f}) {
        show.seek(moment);
        show.advance(0.0f);
        const auto [cpu, gpu] = bothPaths(show, Width, Height);
        EXPECT_GT(cpu.opaque, 0u) << moment;
        EXPECT_EQ(gpu.opaque, cpu.opaque) << moment;
        EXPECT_EQ(gpu.cutout, cpu.cutout) << moment;
        EXPECT_EQ(gpu.commands, cpu.commands) << moment;
        EXPECT_TRUE(gpu.pixels == cpu.pixels) << moment;
    }
    glUseProgram(0);
}

} // namespace
