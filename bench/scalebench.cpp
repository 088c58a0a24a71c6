// The scale benchmark: the show's village laid out N times side by side (the character once),
// built into one merged mesh as the program builds its scene, and drawn offscreen at a fixed
// step either through the show's own camera (its zoom, moving over the first village) or
// zoomed out to see every copy. Prints per phase the median and 95th percentile, what was in
// view and what the scene holds, as one line of JSON at the end.
//
//     build/bench/scale_bench [--copies N] [--view show|all] [--culling auto|cpu|gpu] [--frames F]
//                             [--from SECONDS] [--size WxH] [--samples K] [--step SECONDS]
//
// Run it from the repository root (it reads ./assets/ like the show). bench/scalebench.py
// runs it for N = 1, 4, 16 and 64 and plots the figures.

#include "app/showsettings.h"
#include "benchfigures.h"
#include "draw/sceneculling.h"
#include "draw/scenerecords.h"
#include "draw/scenerenderer.h"
#include "drawoptions.h"
#include "engine/assetroot.h"
#include "engine/glcontext.h"
#include "engine/rendertarget.h"
#include "gputimer.h"
#include "log/log.h"
#include "scene/armatureobject.h"
#include "scene/loadscene.h"
#include "scene/orthocameraanimated.h"
#include "scene/sceneobject.h"
#include "script/scriptsession.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = BenchClock;

// Each copy of the village holds its own objects and records: past this many, memory runs out
// before the frames are measured.
constexpr long long MostCopies = 4096;

struct Options : DrawOptions {
    int copies = 1;
    bool zoomedOut = false;
    std::string culling = "auto";
};

// One line naming the option and its value, as the program's own options are refused.
[[noreturn]] void refuse(const std::string& fault)
{
    std::cerr << "scale_bench: " << fault << std::endl;
    std::exit(2);
}

[[noreturn]] void usage(const std::string& fault)
{
    std::cerr << "scale_bench: " << fault << "\n"
              << "usage: scale_bench [--copies N] [--view show|all] [--culling auto|cpu|gpu] [--frames F]"
                 " [--from SECONDS] [--size WxH] [--samples K] [--step SECONDS]"
              << std::endl;
    std::exit(2);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            usage(name + " needs a value");
        }
        const std::string value = argv[++i];
        std::string bounds;
        if (const std::optional<std::string> drawn = readDrawOption(name, value, options)) {
            bounds = *drawn;
        } else if (name == "--copies") {
            const std::optional<int> copies = wholeOption(value, 1, MostCopies);
            bounds = copies ? "" : "a whole number from 1 to 4096";
            options.copies = copies.value_or(options.copies);
        } else if (name == "--view") {
            bounds = value == "show" || value == "all" ? "" : "show or all";
            options.zoomedOut = value == "all";
        } else if (name == "--culling") {
            bounds = value == "auto" || value == "cpu" || value == "gpu" ? "" : "auto, cpu or gpu";
            options.culling = value;
        } else {
            usage("unknown option " + name);
        }
        if (!bounds.empty()) {
            refuse("bad value for " + name + ": " + value + " (" + bounds + ")");
        }
    }
    return options;
}

bool holdsSkeleton(SceneObject& node)
{
    bool found = false;
    node.traverse([&found](SceneObject* object) { found = found || dynamic_cast<ArmatureObject*>(object) != nullptr; });
    return found;
}

// A copy of `from` and its subtree below `parent`, meshes and materials shared as the import
// shares them, without tracks: the script moves the first object of a name only.
void copyInto(SceneObject& from, SceneObject* parent)
{
    SceneObject* copy = from.createChild(from._name, from._localTransform, parent);
    if (from._hasMesh) {
        copy->setMesh(from._geometry, from._material);
    }
    for (const std::unique_ptr<SceneObject>& child : from._children) {
        copyInto(*child, copy);
    }
}

// The village's world bounds: every mesh node outside the character.
Box villageBounds(SceneObject& root)
{
    Box bounds{glm::vec3(1.0f), glm::vec3(-1.0f)};
    for (const std::unique_ptr<SceneObject>& file : root._children) {
        if (holdsSkeleton(*file)) {
            continue;
        }
        file->traverse([&bounds](SceneObject* node) {
            if (node->_hasMesh) {
                const Box world
                    = transformed({node->_geometry.boundsMin, node->_geometry.boundsMax}, node->_worldTransform);
                bounds = bounds.empty() ? world : Box{glm::min(bounds.min, world.min), glm::max(bounds.max, world.max)};
            }
        });
    }
    return bounds;
}

// Copies 1 to N - 1 of the village on a square grid beside the first, along +x and +z.
Box layOut(SceneObject& root, int copies)
{
    const Box one = villageBounds(root);
    const glm::vec3 size = one.max - one.min;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(copies))));
    std::vector<SceneObject*> files;
    for (const std::unique_ptr<SceneObject>& file : root._children) {
        if (!holdsSkeleton(*file)) {
            files.push_back(file.get());
        }
    }
    for (int c = 1; c < copies; ++c) {
        const glm::vec3 offset(static_cast<float>(c % side) * size.x, 0.0f, static_cast<float>(c / side) * size.z);
        auto* group = new SceneObject("Copy " + std::to_string(c), glm::translate(glm::mat4(1.0f), offset), &root);
        for (SceneObject* file : files) {
            copyInto(*file, group);
        }
    }
    const int rows = (copies + side - 1) / side;
    return {one.min, one.min
                         + glm::vec3(static_cast<float>(std::min(copies, side)) * size.x, size.y,
                                     static_cast<float>(rows) * size.z)};
}

// Looking down on every copy from the show camera's side, turning slowly about their middle.
glm::mat4 zoomedOutView(const Box& all, float time, float aspect, glm::vec3& eye)
{
    const glm::vec3 centre = (all.min + all.max) * 0.5f;
    const float radius = 0.5f * glm::length(all.max - all.min);
    const float angle = 0.05f * time;
    const glm::vec3 direction = glm::normalize(glm::vec3(-std::cos(angle), 1.2f, std::sin(angle)));
    eye = centre + direction * 2.0f * radius;
    const glm::mat4 view = glm::lookAt(eye, centre, glm::vec3(0.0f, 1.0f, 0.0f));
    const float halfHeight = radius;
    const glm::mat4 projection
        = glm::ortho(-halfHeight * aspect, halfHeight * aspect, -halfHeight, halfHeight, 0.1f, 4.0f * radius);
    return projection * view;
}

// What a run measured, and what the scene held.
struct ScaleFigures {
    std::string renderer;
    std::string path; // the culling's: "cpu" or "gpu"
    std::map<std::string, Samples> phases;
    Samples objectsInView;
    Samples trianglesInView;
    std::size_t objects = 0;
    std::uint64_t triangles = 0;
    std::uint64_t meshBytes = 0;
    std::uint64_t recordBytes = 0;
    double startup = 0.0;
    double built = 0.0;
    double resident = 0.0;
};

// The CPU's culling over the scene's records, to count what is in view after each frame;
// counts the scene's objects, triangles and mesh bytes on the way.
SceneCulling countingCulling(SceneObject& root, ScaleFigures& figures)
{
    const SceneRecords records = gatherSceneRecords(root);
    figures.objects = records.geometry.size();
    std::vector<DrawElementsIndirectCommand> commands;
    for (std::uint32_t k = 0; k < records.geometry.size(); ++k) {
        const auto count = static_cast<std::uint32_t>(records.geometry[k].indices.size());
        commands.push_back({count, 1, 0, 0, k});
        figures.triangles += count / 3;
    }
    for (const GeometryData& geometry : records.geometry) {
        figures.meshBytes += geometry.positions.size() * (sizeof(glm::vec3) * 2 + sizeof(glm::vec2))
                             + geometry.indices.size() * sizeof(std::uint32_t);
    }
    return SceneCulling(motionsOf(records), commands, std::vector<std::uint8_t>(figures.objects, 0));
}

// The copies laid out, built and drawn into `target` frame by frame, every phase timed.
class ScaleRun {
public:
    ScaleRun(const Options& options, const RenderTarget& target, ScaleFigures& figures)
        : _options(options),
          _target(target),
          _figures(figures),
          _root(loadScene(assetRoot() + "objects")),
          _all(layOut(*_root, options.copies)),
          _scene(*_root),
          _built(millisecondsSince(_started)),
          _script(assetRoot(), *_root, [this] { return _settings.animation(); }),
          _camera(glm::vec3(-30.0f, 10.0f, 5.5f), ViewBounds{-0.8f, 0.8f, -0.45f, 0.45f}, 0.1f, 100.0f, 60.0f),
          _counting(countingCulling(*_root, figures)),
          _seen(figures.objects),
          _queries(static_cast<std::size_t>(options.frames))
    {
        figures.built = _built;
        _script.load();
        _scene.tracksChanged();
        if (options.culling != "auto") {
            _scene.gpu().setCullingPath(options.culling == "gpu" ? CullingPath::Gpu : CullingPath::Cpu);
        }
        figures.path = _scene.gpu().cullingPath() == CullingPath::Gpu ? "gpu" : "cpu";
        figures.recordBytes = _scene.gpu().bufferBytes();
    }

    // The first frame, which ends the start-up, then the measured ones, then the culling alone.
    void run()
    {
        frame(0, false);
        glFinish();
        _figures.startup = millisecondsSince(_started);
        for (int i = 0; i < _options.frames; ++i) {
            frame(i, true);
        }
        glFinish();
        for (GLsync& fence : _inFlight) {
            if (fence != nullptr) {
                glDeleteSync(fence);
            }
        }
        for (int i = 0; i < _options.frames; ++i) {
            _figures.phases["scene draw (GPU)"].add(
                _queries.available() ? _queries.milliseconds(static_cast<std::size_t>(i)) : 0.0);
        }
        cullingAlone();
    }

private:
    SceneRenderer::View viewAt(float time)
    {
        SceneRenderer::View view;
        if (_options.zoomedOut) {
            const float aspect = static_cast<float>(_options.width) / static_cast<float>(_options.height);
            view.viewProjection = zoomedOutView(_all, time, aspect, view.cameraPosition);
        } else {
            if (const auto key = _script.cameraTrack().sample(time, true)) {
                _camera.applyKeyframe(*key, true);
            }
            view.viewProjection = _camera._projection * _camera._view;
            view.cameraPosition = _camera._position;
        }
        view.feetPosition = _script.characterPose(time).position;
        return view;
    }

    void frame(int i, bool measured)
    {
        const float time = _options.from + _options.step * static_cast<float>(i);
        const auto begun = Clock::now();
        auto t = begun;
        _scene.pose(time);
        const double posing = millisecondsSince(t);
        t = Clock::now();
        _scene.upload();
        const double uploads = millisecondsSince(t);
        t = Clock::now();
        const SceneRenderer::View view = viewAt(time);
        const double update = millisecondsSince(t);
        t = Clock::now();
        if (measured) {
            _queries.begin(static_cast<std::size_t>(i));
        }
        _scene.draw(view);
        if (measured) {
            _queries.end(static_cast<std::size_t>(i));
        }
        const double draw = millisecondsSince(t);
        present(i);
        if (!measured) {
            return;
        }
        std::map<std::string, Samples>& phases = _figures.phases;
        phases["whole frame (clock)"].add(millisecondsSince(begun));
        phases["posing (CPU)"].add(posing);
        phases["uploads (CPU)"].add(uploads);
        phases["camera update (CPU)"].add(update);
        phases["culling and draw calls (CPU)"].add(draw);
        phases["CPU per frame"].add(posing + uploads + update + draw);
        countInView(view);
    }

    // As a swap chain would: the samples resolved, at most two frames in flight.
    void present(int i)
    {
        _target.resolve();
        GLsync& oldest = _inFlight[static_cast<std::size_t>(i) % _inFlight.size()];
        if (oldest != nullptr) {
            glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 60'000'000'000);
            glDeleteSync(oldest);
        }
        oldest = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
    }

    void countInView(const SceneRenderer::View& view)
    {
        _counting.updateBounds(_scene.objectRecords(), _scene.boneMatrices());
        const std::uint32_t inView = _counting.write(view.viewProjection, true, _seen, _none).opaque;
        std::uint64_t trianglesSeen = 0;
        for (std::uint32_t k = 0; k < inView; ++k) {
            trianglesSeen += _seen[k].count / 3;
        }
        _figures.objectsInView.add(inView);
        _views.push_back(view.viewProjection);
        _figures.trianglesInView.add(static_cast<double>(trianglesSeen));
    }

    // The culling alone, both ways, for the frames' views: what decides the path.
    void cullingAlone()
    {
        const GpuTimer culls(_views.size());
        for (std::size_t i = 0; i < _views.size(); ++i) {
            const auto t = Clock::now();
            _counting.write(_views[i], true, _seen, _none);
            _figures.phases["culling alone (CPU)"].add(millisecondsSince(t));
            culls.begin(i);
            _scene.gpu().cullOnGpu(_views[i]);
            culls.end(i);
        }
        glFinish();
        for (std::size_t i = 0; i < _views.size(); ++i) {
            _figures.phases["culling alone (GPU)"].add(culls.available() ? culls.milliseconds(i) : 0.0);
        }
    }

    const Options& _options;
    const RenderTarget& _target;
    ScaleFigures& _figures;
    const BenchClock::time_point _started = Clock::now();
    std::unique_ptr<SceneObject> _root;
    const Box _all;
    SceneRenderer _scene;
    // The scene alone, before its script is read: set as soon as the scene is built.
    const double _built;
    const ShowSettings _settings{assetRoot() + "settings.ini"};
    ScriptSession _script;
    OrthoCameraAnimated _camera;
    SceneCulling _counting;
    std::vector<DrawElementsIndirectCommand> _seen;
    std::vector<DrawElementsIndirectCommand> _none;
    // Two GPU timestamps per frame, read once the run is over so that no frame waits for them.
    const GpuTimer _queries;
    std::vector<glm::mat4> _views;
    std::array<GLsync, 2> _inFlight{};
};

void printTable(const Options& options, const ScaleFigures& figures)
{
    std::cout << std::fixed << std::setprecision(3) << "Quillmoor scale benchmark on " << figures.renderer << "\n"
              << options.copies << " copies of the village (" << figures.objects << " objects, " << figures.triangles
              << " triangles), " << (options.zoomedOut ? "zoomed out to all of them" : "the show's camera") << ", "
              << figures.path << " culling, " << options.width << "x" << options.height << ", " << options.samples
              << " samples, " << options.frames << " frames from " << options.from << " s\n"
              << "start-up (scene loaded, copied and built, first frame finished): " << figures.startup
              << " ms, of which the scene " << figures.built << " ms\n"
              << "memory: " << figures.resident << " MiB resident; buffers: mesh "
              << static_cast<double>(figures.meshBytes) / 1048576.0 << " MiB, records and commands "
              << static_cast<double>(figures.recordBytes) / 1048576.0 << " MiB\n"
              << "objects in view: median " << figures.objectsInView.median() << ", triangles in view: median "
              << figures.trianglesInView.median() << "\n\n"
              << std::left << std::setw(30) << "phase" << std::right << std::setw(10) << "median ms" << std::setw(10)
              << "p95 ms\n";
    for (const auto& [name, samples] : figures.phases) {
        std::cout << std::left << std::setw(30) << name << std::right << std::setw(10) << samples.median()
                  << std::setw(10) << samples.p95() << "\n";
    }
}

void printJson(const Options& options, const ScaleFigures& figures)
{
    std::ostringstream json;
    json << std::fixed << std::setprecision(4) << "{\"copies\":" << options.copies << ",\"view\":\""
         << (options.zoomedOut ? "all" : "show") << "\",\"culling\":\"" << figures.path << "\",\"renderer\":\""
         << figures.renderer << "\",\"objects\":" << figures.objects << ",\"triangles\":" << figures.triangles
         << ",\"objects_in_view\":" << figures.objectsInView.median()
         << ",\"triangles_in_view\":" << figures.trianglesInView.median() << ",\"startup_ms\":" << figures.startup
         << ",\"scene_build_ms\":" << figures.built << ",\"resident_mib\":" << figures.resident
         << ",\"mesh_mib\":" << static_cast<double>(figures.meshBytes) / 1048576.0
         << ",\"records_mib\":" << static_cast<double>(figures.recordBytes) / 1048576.0 << ",\"phases\":{";
    bool first = true;
    for (const auto& [name, samples] : figures.phases) {
        json << (first ? "" : ",") << "\"" << name << "\":{\"median\":" << samples.median()
             << ",\"p95\":" << samples.p95() << "}";
        first = false;
    }
    json << "}}";
    std::cout << json.str() << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    if (!glfwInit()) {
        std::cerr << "scale_bench: glfwInit failed (is there a display?)" << std::endl;
        return 1;
    }
    ContextParams params;
    params.title = "scale_bench";
    ContextFailure failure = ContextFailure::None;
    GLFWwindow* context = makeGlContext(params, failure);
    if (context == nullptr) {
        std::cerr << "scale_bench: no GL 4.6 core context" << std::endl;
        return 1;
    }
    requireDriverCanDraw("scale_bench", options);
    glfwSwapInterval(0);

    ScaleFigures figures;
    figures.renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    {
        const RenderTarget target(options.width, options.height, options.samples);
        target.bind();
        const Log::Sink shown = Log::setSink([](Log::Level, std::string_view) {});
        ScaleRun run(options, target, figures);
        run.run();
        figures.resident = residentMegabytes();
        Log::setSink(shown);
        glUseProgram(0);
    }
    glfwDestroyWindow(context);
    glfwTerminate();

    printTable(options, figures);
    printJson(options, figures);
    return 0;
}
