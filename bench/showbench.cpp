// The show benchmark: plays frames of the real show offscreen at a fixed step, times each
// phase of a frame and, in the same run and on the same target, the floors a frame cannot
// go below, and prints the phases as ratios to those floors plus one line of JSON.
//
//     build/bench/show_bench [--from SECONDS] [--frames N] [--points P] [--size WxH]
//                            [--samples K] [--step SECONDS] [--label TEXT] [--overlay]
//                            [--variants] [--against DIR] [--capture N]
//
// With --overlay, runs of frames with the authoring overlay and without it take turns, so the
// two kinds of frame share the machine's load and their difference is what the overlay costs.
// --variants and --against DIR take turns in the same way with the scene's programs changed:
// parts of the fragment program taken out, or the programs made from the files in DIR.
// --capture N captures N frames into a video file between two runs that only draw them.
//
// Run it from the repository root (it reads ./assets/ like the show).

#include "allocationcounter.h"
#include "benchfigures.h"
#include "drawoptions.h"

#include "app/quillmoor.h"
#include "capture/capture.h"
#include "capture/captureoptions.h"
#include "draw/sceneculling.h"
#include "draw/scenerecords.h"
#include "engine/framering.h"
#include "engine/glcontext.h"
#include "engine/rendertarget.h"
#include "engine/shader.h"
#include "engine/stepgrid.h"
#include "log/log.h"
#include "scene/fragmentdata.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using Clock = BenchClock;

// CPU time of every thread of the process, the software driver's included: unlike the
// clock on the wall, it hardly changes when other work on the machine takes turns.
double processMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// The clock's and the process CPU's time from the end of one frame to the end of the next.
class FrameLaps {
public:
    struct Lap {
        double clock;
        double cpu;
    };

    FrameLaps() : _clock(Clock::now()), _cpu(processMilliseconds()) {}

    // Milliseconds since the last lap, or since this was made.
    Lap lap()
    {
        const auto clock = Clock::now();
        const double cpu = processMilliseconds();
        const Lap lap{std::chrono::duration<double, std::milli>(clock - _clock).count(), cpu - _cpu};
        _clock = clock;
        _cpu = cpu;
        return lap;
    }

private:
    Clock::time_point _clock;
    double _cpu;
};

struct Options : DrawOptions {
    Options() : DrawOptions{.frames = 300} {}

    int points = 1;
    std::string label;
    bool overlay = false;
    // The scene's fragment program with parts taken out, over the same frames.
    bool variants = false;
    // A folder of the scene's programs (phongPhong.vert and .frag and what they include) to
    // take turns with the shipped ones.
    std::string against;
    // Frames of a capture run from --from (none without --capture).
    int captureFrames = 0;
};

[[noreturn]] void usage(const std::string& fault)
{
    std::cerr << "show_bench: " << fault << "\n"
              << "usage: show_bench [--from SECONDS] [--frames N] [--points P] [--size WxH] [--samples K]"
                 " [--step SECONDS] [--label TEXT] [--overlay] [--variants] [--against DIR] [--capture N]"
              << std::endl;
    std::exit(2);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--overlay" || name == "--variants") {
            (name == "--overlay" ? options.overlay : options.variants) = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage(name + " needs a value");
        }
        const std::string value = argv[++i];
        std::istringstream in(value);
        bool read = false;
        if (const std::optional<bool> drawn = readDrawOption(name, in, options)) {
            read = *drawn;
        } else if (name == "--points") {
            read = static_cast<bool>(in >> options.points) && options.points > 0;
        } else if (name == "--capture") {
            read = static_cast<bool>(in >> options.captureFrames) && options.captureFrames > 0;
        } else if (name == "--against") {
            options.against = value;
            read = std::filesystem::is_directory(value);
        } else if (name == "--label") {
            options.label = value;
            read = true;
        } else {
            usage("unknown option " + name);
        }
        if (!read) {
            usage("bad value for " + name + ": " + value);
        }
    }
    options.points = std::min(options.points, options.frames);
    return options;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A pair of GPU timestamps around a phase, when the driver has them.
class GpuTimer {
public:
    explicit GpuTimer(std::size_t phases)
    {
        GLint bits = 0;
        glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &bits);
        _available = bits > 0;
        if (_available) {
            _queries.resize(2 * phases);
            glGenQueries(static_cast<GLsizei>(_queries.size()), _queries.data());
        }
    }
    ~GpuTimer()
    {
        if (!_queries.empty()) {
            glDeleteQueries(static_cast<GLsizei>(_queries.size()), _queries.data());
        }
    }
    GpuTimer(const GpuTimer&) = delete;
    GpuTimer& operator=(const GpuTimer&) = delete;

    bool available() const { return _available; }
    void begin(std::size_t phase) const { mark(2 * phase); }
    void end(std::size_t phase) const { mark(2 * phase + 1); }

    // Waits for the results.
    double milliseconds(std::size_t phase) const
    {
        GLuint64 begin = 0;
        GLuint64 end = 0;
        glGetQueryObjectui64v(_queries[2 * phase], GL_QUERY_RESULT, &begin);
        glGetQueryObjectui64v(_queries[2 * phase + 1], GL_QUERY_RESULT, &end);
        return static_cast<double>(end - begin) / 1.0e6;
    }

private:
    void mark(std::size_t query) const
    {
        if (_available) {
            glQueryCounter(_queries[query], GL_TIMESTAMP);
        }
    }

    bool _available = false;
    std::vector<GLuint> _queries;
};

// Ends a frame as a swap chain would: the samples resolved, at most two frames in flight.
class Presenter {
public:
    explicit Presenter(const RenderTarget& target) : _target(target) {}
    ~Presenter()
    {
        for (GLsync fence : _fences) {
            if (fence != nullptr) {
                glDeleteSync(fence);
            }
        }
    }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    void present()
    {
        _target.resolve();
        GLsync& oldest = _fences[_next];
        if (oldest != nullptr) {
            glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 10'000'000'000);
            glDeleteSync(oldest);
        }
        oldest = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        _next = (_next + 1) % _fences.size();
    }

    void finish()
    {
        glFinish();
        for (GLsync& fence : _fences) {
            if (fence != nullptr) {
                glDeleteSync(fence);
                fence = nullptr;
            }
        }
    }

private:
    const RenderTarget& _target;
    std::array<GLsync, 2> _fences{};
    std::size_t _next = 0;
};

// A floor program from the benchmark's own stage files, which read the scene's records from
// the files the show's programs read them from.
std::unique_ptr<Shader> floorProgram(const std::string& name)
{
    const std::string base = std::string(QUILLMOOR_BENCH_SHADERS) + "/" + name;
    auto program
        = std::make_unique<Shader>(std::unordered_map<GLenum, std::string>{{GL_VERTEX_SHADER, base + ".vert"},
                                                                           {GL_FRAGMENT_SHADER, base + ".frag"}});
    if (!program->built()) {
        std::cerr << "show_bench: the floor program " << name << " does not build" << std::endl;
        std::exit(1);
    }
    program->setLabel(name);
    return program;
}

// The parts of the scene's fragment program the benchmark can take out (--variants): a name,
// the text of the shipped program, and what replaces it. The first leaves the program as it
// is, so that the variants are measured against frames drawn in turn with them.
struct FragmentVariant {
    const char* name;
    const char* from;
    const char* to;
};
constexpr std::array<FragmentVariant, 6> fragmentVariants = {{
    {"as shipped", "void main()", "void main()"},
    {"no display curve", "fragColor = vec4(toDisplay(color), 1.0);", "fragColor = vec4(color, 1.0);"},
    {"no specular", "pow(max(dot(r, v), 0.0), Shininess)", "0.0"},
    {"no character shadow", "lit -= characterShadow(fs.worldPosition);", "lit -= 0.0;"},
    {"no lighting", "fragColor = vec4(toDisplay(color), 1.0);", "fragColor = vec4(toDisplay(base.rgb), 1.0);"},
    {"base colour only", "fragColor = vec4(toDisplay(color), 1.0);", "fragColor = base;"},
}};

// What a frame of the show was, kept to draw the floors of the very same frames.
struct FrameState {
    glm::mat4 viewProjection;
    std::vector<ObjectRecord> objects;
    std::vector<glm::mat4> bones;
};

enum GpuPhase : std::size_t { ParticlesPhase, ScenePhase, GpuPhases };

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    const std::string loadBefore = loadAverage();

    if (!glfwInit()) {
        std::cerr << "show_bench: glfwInit failed (is there a display?)" << std::endl;
        return 1;
    }
    // Made before the context, as the program makes the show before its window: the show
    // starts reading its model files at construction.
    const auto constructed = Clock::now();
    auto madeShow
        = std::make_unique<Quillmoor>(options.width, options.height, false, options.samples, DeviceChoice::None);
    ContextParams params;
    params.title = "show_bench";
    // The overlay lays itself out for the window's size.
    if (options.overlay) {
        params.width = options.width;
        params.height = options.height;
    }
    ContextFailure failure = ContextFailure::None;
    GLFWwindow* context = makeGlContext(params, failure);
    if (context == nullptr) {
        std::cerr << "show_bench: no GL 4.6 core context" << std::endl;
        return 1;
    }
    glfwSwapInterval(0);
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));

    std::map<std::string, Samples> phases;
    std::map<std::string, Samples> floors;
    std::map<std::string, Samples> floorDraws;
    std::map<std::string, Samples> floorsCpu;
    Samples frameCpu;
    Samples overlayFrameCpu;
    Samples culling;
    Samples visibleObjects;
    std::size_t objects = 0;
    std::size_t updateAllocations = 0;
    std::size_t frameAllocations = 0;
    double startup = 0.0;
    double startupFromConstruction = 0.0;
    double startupCpu = 0.0;
    bool timerQueries = false;
    double drawOnlySeconds = 0.0;
    double captureSeconds = 0.0;
    // Process CPU time of the whole run, for drawing only the mean of its two runs.
    double drawOnlyCpu = 0.0;
    double captureCpu = 0.0;
    std::string captureStages;
    std::map<std::string, Samples> variantFrames;
    std::map<std::string, Samples> variantCpu;
    std::vector<std::string> variantNames;
    {
        const RenderTarget target(options.width, options.height, options.samples);
        Presenter presenter(target);
        Quillmoor& show = *madeShow;

        const auto started = Clock::now();
        const double startedCpu = processMilliseconds();
        target.bind();
        // The show's start-up lines are not the benchmark's.
        Log::Sink shown = Log::setSink([](Log::Level, std::string_view) {});
        show.init();
        Log::setSink(std::move(shown));
        const bool overlay = options.overlay;
        // With the overlay, runs of frames with it and without it take turns.
        constexpr int OverlayRun = 4;
        const auto overlaidFrame = [overlay](int i) { return overlay && (i / OverlayRun) % 2 == 1; };
        if (overlay) {
            show.attachOverlay(context);
            // The show works its waveform out in the background; the frames measured carry it.
            for (int waited = 0; show.overlayState().waveform.empty() && waited < 1200; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        show.seek(options.from);
        const float step = options.step;
        // Timer results are read once a run of frames is done, so that reading them never
        // makes a frame wait for the GPU.
        std::vector<std::unique_ptr<GpuTimer>> timers;
        const GpuTimer unmeasured(GpuPhases);
        // The show draws each frame the way a capture does; the marks it passes split the
        // frame into its phases. They are set once: a frame must allocate nothing of its own.
        struct Marks {
            Clock::time_point t;
            double update = 0.0;
            double uploads = 0.0;
            double particles = 0.0;
            std::size_t afterUpdate = 0;
            const GpuTimer* gpu = nullptr;
            // Set to have the process CPU time at the next pose kept in `posedCpu`.
            bool keepPosedCpu = false;
            double posedCpu = 0.0;
        } marks;
        show.setFrameMarks([&marks](Quillmoor::FrameMark mark) {
            const double since = millisecondsSince(marks.t);
            switch (mark) {
            case Quillmoor::FrameMark::Posed:
                marks.update = since;
                if (marks.keepPosedCpu) {
                    marks.posedCpu = processMilliseconds();
                    marks.keepPosedCpu = false;
                }
                break;
            case Quillmoor::FrameMark::Uploaded:
                marks.uploads = since;
                marks.afterUpdate = allocationCount();
                marks.gpu->begin(ParticlesPhase);
                break;
            case Quillmoor::FrameMark::Simulated:
                marks.particles = since;
                marks.gpu->end(ParticlesPhase);
                marks.gpu->begin(ScenePhase);
                break;
            }
            marks.t = Clock::now();
        });
        const auto frame = [&](const GpuTimer& gpu, bool measured, bool withOverlay) {
            const std::size_t allocationsBefore = allocationCount();
            marks.afterUpdate = allocationsBefore;
            marks.gpu = &gpu;
            target.bind();
            show.setOverlayShown(withOverlay);
            marks.t = Clock::now();
            auto& t = marks.t;
            const double& update = marks.update;
            const double& uploads = marks.uploads;
            const double& particles = marks.particles;
            const std::size_t& afterUpdate = marks.afterUpdate;
            // Step 1 of a grid through the current time: the particles move on by one step.
            show.drawAt(StepGrid{show.transport().time(), 1.0 / (step * show.transport().clock().speed())}, 1);
            gpu.end(ScenePhase);
            const double scene = millisecondsSince(t);
            t = Clock::now();
            presenter.present();
            const double present = millisecondsSince(t);
            if (measured) {
                updateAllocations += afterUpdate - allocationsBefore;
                frameAllocations += allocationCount() - allocationsBefore;
                phases["update (CPU)"].add(update);
                phases["uploads (CPU)"].add(uploads);
                phases["particles (CPU)"].add(particles);
                phases[withOverlay ? "scene and overlay draw (CPU)" : "scene draw (CPU)"].add(scene);
                phases["present (CPU)"].add(present);
            }
        };
        frame(unmeasured, false, false);
        glFinish();
        startup = millisecondsSince(started);
        startupFromConstruction = millisecondsSince(constructed);
        startupCpu = processMilliseconds() - startedCpu;

        // The floors, drawn on the same target for the very frames the show just drew, a
        // second or so after them, so that both see much the same load on the machine.
        SceneRecords records = gatherSceneRecords(show.renderer().sceneRoot());
        std::vector<ObjectMotion> motions = motionsOf(records);
        const std::size_t nodes = motions.size();
        objects = nodes;
        std::vector<DrawElementsIndirectCommand> commands(nodes);
        const StaticMesh* mesh = show.renderer().mesh();
        if (mesh != nullptr && mesh->indirectBuffer()) {
            mesh->indirectBuffer()->read(commands.data(), nodes * sizeof(DrawElementsIndirectCommand));
        }
        for (std::uint32_t k = 0; k < nodes; ++k) {
            commands[k].baseInstance = k;
        }
        SceneCulling cull(motions, commands, std::vector<std::uint8_t>(nodes, 0));
        std::vector<DrawElementsIndirectCommand> seen(nodes);
        std::vector<DrawElementsIndirectCommand> none;
        const std::uint64_t commandsAt = FrameRing::aligned(std::max<std::size_t>(nodes, 1) * sizeof(ObjectRecord));
        FrameRing ring(commandsAt + std::max<std::size_t>(nodes, 1) * sizeof(DrawElementsIndirectCommand));
        // Positions only, one flat colour: the raster floor; and one texture sample a pixel.
        const std::unique_ptr<Shader> plainProgram = floorProgram("floor");
        const std::unique_ptr<Shader> texturedProgram = floorProgram("texturedfloor");
        const Buffer& materials = show.renderer().gpu().materials();
        std::vector<FragmentData> materialRecords(materials._size / sizeof(FragmentData));
        materials.read(materialRecords);
        const auto textured = std::find_if(materialRecords.begin(), materialRecords.end(),
                                           [](const FragmentData& m) { return m.color.x < 0.0f; });
        const std::uint64_t fallbackHandle = textured == materialRecords.end() ? 0 : textured->textureHandle;
        glProgramUniform2ui(texturedProgram->_program, texturedProgram->getUniformLocation("fallbackHandle"),
                            static_cast<GLuint>(fallbackHandle), static_cast<GLuint>(fallbackHandle >> 32));

        enum class Floor { Clear, AllGeometry, VisibleGeometry, TexturedGeometry };
        const auto floorFrame = [&](Floor kind, const FrameState& state, const GpuTimer& gpu) {
            std::uint32_t drawn = 0;
            if (kind != Floor::Clear) {
                const auto t = Clock::now();
                cull.updateBounds(state.objects, state.bones);
                drawn = cull.write(state.viewProjection, kind != Floor::AllGeometry, seen, none).opaque;
                if (kind == Floor::VisibleGeometry) {
                    culling.add(millisecondsSince(t));
                    visibleObjects.add(drawn);
                }
                const auto region = ring.next();
                std::memcpy(region.data(), state.objects.data(), state.objects.size() * sizeof(ObjectRecord));
                std::memcpy(region.data() + commandsAt, seen.data(), drawn * sizeof(DrawElementsIndirectCommand));
            }
            target.bind();
            gpu.begin(0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (drawn > 0) {
                Shader& program = kind == Floor::TexturedGeometry ? *texturedProgram : *plainProgram;
                program.setUniform("viewProjMatrix", state.viewProjection);
                glUseProgram(program._program);
                glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, materials._id);
                glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, ring.buffer(), static_cast<GLintptr>(ring.offset()),
                                  static_cast<GLsizeiptr>(commandsAt));
                glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 5, ring.buffer(),
                                  static_cast<GLintptr>(ring.offset() + commandsAt),
                                  static_cast<GLsizeiptr>(drawn * sizeof(DrawElementsIndirectCommand)));
                glBindVertexArray(mesh->vao());
                glBindBuffer(GL_DRAW_INDIRECT_BUFFER, ring.buffer());
                glMultiDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_INT,
                                            reinterpret_cast<const void*>(
                                                static_cast<std::uintptr_t>(ring.offset() + commandsAt)),
                                            static_cast<GLsizei>(drawn), 0);
                glUseProgram(0);
                ring.fence();
            }
            gpu.end(0);
            presenter.present();
        };
        const std::vector<std::pair<Floor, std::string>> kinds = {{Floor::Clear, "clear only"},
                                                                  {Floor::AllGeometry, "all geometry"},
                                                                  {Floor::VisibleGeometry, "visible geometry"},
                                                                  {Floor::TexturedGeometry, "textured geometry"}};
        const auto drawFloors = [&](const std::vector<FrameState>& states) {
            for (const auto& [kind, name] : kinds) {
                const GpuTimer warm(1);
                floorFrame(kind, states.front(), warm);
                timers.clear();
                for (std::size_t i = 0; i < states.size(); ++i) {
                    timers.push_back(std::make_unique<GpuTimer>(1));
                }
                FrameLaps laps;
                for (std::size_t i = 0; i < states.size(); ++i) {
                    floorFrame(kind, states[i], *timers[i]);
                    const FrameLaps::Lap lap = laps.lap();
                    floors[name].add(lap.clock);
                    floorsCpu[name].add(lap.cpu);
                }
                presenter.finish();
                for (const auto& timer : timers) {
                    floorDraws[name].add(timer->available() ? timer->milliseconds(0) : 0.0);
                }
            }
        };

        // The scene's fragment program with parts taken out, each drawn over the same frames as
        // the show: what a part costs is what the frame loses without it. Each variant is the
        // shipped file with one piece of text replaced, written beside a copy of its includes.
        // With --against DIR, the scene's programs made from the files in DIR take turns with the
        // shipped ones too: a change to the programs, measured before and after in one run.
        const std::string vertexPath = show.renderer().program()._stagePaths.at(GL_VERTEX_SHADER);
        const std::string fragmentPath = show.renderer().program()._stagePaths.at(GL_FRAGMENT_SHADER);
        const bool turns = options.variants || !options.against.empty();
        const std::filesystem::path variantFolder
            = std::filesystem::temp_directory_path() / ("show_bench_variants_" + std::to_string(getpid()));
        struct VariantFiles {
            std::string name;
            std::string vertex;
            std::string fragment;
        };
        std::vector<VariantFiles> variantFiles;
        const auto usePrograms = [&](const std::string& vertex, const std::string& fragment) {
            for (Shader* program : {&show.renderer().program(), show.renderer().gpu().cutoutProgram()}) {
                if (program != nullptr) {
                    program->_stagePaths[GL_VERTEX_SHADER] = vertex;
                    program->_stagePaths[GL_FRAGMENT_SHADER] = fragment;
                    program->reload();
                }
            }
        };
        if (turns) {
            std::filesystem::create_directories(variantFolder);
            const std::filesystem::path shaders = std::filesystem::path(fragmentPath).parent_path();
            std::filesystem::copy_file(shaders / "sceneconstants.h", variantFolder / "sceneconstants.h",
                                       std::filesystem::copy_options::overwrite_existing);
            std::ifstream file(fragmentPath);
            const std::string shipped((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            for (const auto& [name, from, to] : fragmentVariants) {
                if (!options.variants && variantFiles.size() == 1) {
                    break;
                }
                std::string text = shipped;
                const auto at = text.find(from);
                if (at == std::string::npos) {
                    std::cout << "variant \"" << name << "\" left out: its text is not in " << fragmentPath << "\n";
                    continue;
                }
                text.replace(at, std::string(from).size(), to);
                const auto path
                    = (variantFolder / (std::string("variant") + std::to_string(variantFiles.size()) + ".frag"))
                          .string();
                std::ofstream(path) << text;
                variantFiles.push_back({name, vertexPath, path});
            }
            if (!options.against.empty()) {
                const std::filesystem::path against(options.against);
                variantFiles.push_back({"from " + options.against, (against / "phongPhong.vert").string(),
                                        (against / "phongPhong.frag").string()});
            }
        }
        for (const VariantFiles& variant : variantFiles) {
            variantNames.push_back(variant.name);
        }
        const auto drawVariants = [&](float moment, int count) {
            for (const auto& [name, vertex, fragment] : variantFiles) {
                usePrograms(vertex, fragment);
                show.seek(moment);
                frame(unmeasured, false, false);
                FrameLaps laps;
                for (int i = 0; i < count; ++i) {
                    frame(unmeasured, false, false);
                    const FrameLaps::Lap lap = laps.lap();
                    variantFrames[name].add(lap.clock);
                    variantCpu[name].add(lap.cpu);
                }
                presenter.finish();
            }
        };

        // The show, at `points` moments spread from --from to its last camera key.
        const AnimationTrack& cameraTrack = show.script().cameraTrack();
        const float end = cameraTrack.times.empty() ? options.from : cameraTrack.times.back();
        const int perPoint = options.frames / options.points;
        std::vector<FrameState> states;
        for (int point = 0; point < options.points; ++point) {
            const float moment = options.points == 1 ? options.from
                                                     : options.from
                                                           + (end - options.from) * static_cast<float>(point)
                                                                 / static_cast<float>(options.points);
            show.seek(moment);
            frame(unmeasured, false, false);
            const int count = point + 1 == options.points ? options.frames - perPoint * point : perPoint;
            timers.clear();
            for (int i = 0; i < count; ++i) {
                timers.push_back(std::make_unique<GpuTimer>(GpuPhases));
            }
            FrameLaps laps;
            for (int i = 0; i < count; ++i) {
                const bool withOverlay = overlaidFrame(i);
                frame(*timers[static_cast<std::size_t>(i)], true, withOverlay);
                const FrameLaps::Lap lap = laps.lap();
                // A frame waits for the one before it on the GPU, so the first frame of a run
                // with or without the overlay still carries the other kind.
                if (withOverlay && i % OverlayRun != 0) {
                    phases["whole frame with overlay"].add(lap.clock);
                    overlayFrameCpu.add(lap.cpu);
                } else if (!withOverlay && (!overlay || i % OverlayRun != 0)) {
                    phases["whole frame"].add(lap.clock);
                    frameCpu.add(lap.cpu);
                }
                states.push_back(
                    {show.view().viewProjection, show.renderer().objectRecords(), show.renderer().boneMatrices()});
            }
            presenter.finish();
            timerQueries = unmeasured.available();
            if (timerQueries) {
                for (std::size_t i = 0; i < timers.size(); ++i) {
                    phases["particles (GPU)"].add(timers[i]->milliseconds(ParticlesPhase));
                    phases[overlaidFrame(static_cast<int>(i)) ? "scene and overlay draw (GPU)" : "scene draw (GPU)"]
                        .add(timers[i]->milliseconds(ScenePhase));
                }
            }
            drawFloors(states);
            states.clear();
            if (turns) {
                drawVariants(moment, count);
            }
        }
        if (turns) {
            usePrograms(vertexPath, fragmentPath);
            std::filesystem::remove_all(variantFolder);
        }

        // The capture run: the same frames drawn alone, then captured whole (drawn, read back,
        // converted, encoded, with their sound mixed), then drawn alone again; the drawing's rate
        // is that of the two runs around the capture together, as they share its load.
        if (options.captureFrames > 0) {
            marks.gpu = &unmeasured;
            const int fps = static_cast<int>(std::lround(1.0 / options.step));
            const StepGrid grid = StepGrid::through(options.from, fps);
            const std::int64_t first = grid.stepAt(options.from);
            const RenderTarget drawTarget(options.width, options.height, options.samples);
            Presenter drawPresenter(drawTarget);
            const auto drawOnly = [&]() {
                const auto t = Clock::now();
                const double cpu = processMilliseconds();
                for (int k = 0; k < options.captureFrames; ++k) {
                    drawTarget.bind();
                    show.drawAt(grid, first + k);
                    drawPresenter.present();
                }
                drawPresenter.finish();
                drawOnlyCpu += processMilliseconds() - cpu;
                return millisecondsSince(t) / 1000.0;
            };
            const double drawnBefore = drawOnly();
            CaptureOptions captureOptions;
            captureOptions.file
                = (std::filesystem::temp_directory_path() / ("show_bench_capture_" + std::to_string(getpid()) + ".mp4"))
                      .string();
            captureOptions.fps = fps;
            captureOptions.from = options.from;
            captureOptions.to = options.from + static_cast<double>(options.captureFrames) / fps;
            // The capture's stage line is the benchmark's; its other lines are not.
            Log::Sink previous = Log::setSink([&captureStages](Log::Level, std::string_view text) {
                if (text.starts_with("Capture stages")) {
                    captureStages = text;
                }
            });
            Capture capture(captureOptions, options.width, options.height, options.samples);
            // From the first frame's pose: the mix's start-up (reading the music) is not the frames'.
            marks.keepPosedCpu = true;
            const bool captured = capture.open() && capture.run(show) == 0;
            captureCpu = processMilliseconds() - marks.posedCpu;
            Log::setSink(std::move(previous));
            std::filesystem::remove(captureOptions.file);
            if (!captured) {
                std::cerr << "show_bench: the capture run failed" << std::endl;
                return 1;
            }
            captureSeconds = capture.framesSeconds();
            drawOnlySeconds = (drawnBefore + drawOnly()) / 2.0;
            drawOnlyCpu /= 2.0;
        }

        timers.clear();
        madeShow.reset();
    }
    glfwDestroyWindow(context);
    glfwTerminate();

    // The report.
    const Samples& whole = phases["whole frame"];
    const double visibleFloor = floors["visible geometry"].median();
    const double allFloor = floors["all geometry"].median();
    const double clearFloor = floors["clear only"].median();
    const double texturedFloor = floors["textured geometry"].median();
    const double frameMedian = whole.median();
    std::cout << std::fixed << std::setprecision(3);
    std::cout << "Quillmoor show benchmark on " << renderer << "\n"
              << options.width << "x" << options.height << ", " << options.samples << " samples, " << options.frames
              << " frames at steps of " << options.step << " s from " << options.from << " s over " << options.points
              << " point(s); GPU timer queries: " << (timerQueries ? "yes" : "no") << "; load " << loadBefore << "\n"
              << "start-up (init to the first frame finished): " << startup << " ms, " << startupCpu
              << " ms of process CPU time; " << startupFromConstruction
              << " ms from the show's construction, with the context made in between\n\n"
              << std::left << std::setw(28) << "phase" << std::right << std::setw(10) << "median ms" << std::setw(10)
              << "p95 ms" << std::setw(14) << "/ visible"
              << "\n";
    for (const auto& [name, samples] : phases) {
        std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << samples.median()
                  << std::setw(10) << samples.p95() << std::setw(14) << samples.median() / visibleFloor << "\n";
    }
    std::cout << "\nfloors (whole frame, and the draw on the GPU)\n";
    for (const auto& [name, samples] : floors) {
        std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << samples.median()
                  << std::setw(10) << samples.p95() << std::setw(14) << floorDraws[name].median() << " GPU\n";
    }
    std::cout << std::left << std::setw(28) << "culling (CPU)" << std::right << std::setw(10) << culling.median()
              << std::setw(10) << culling.p95() << "\n\n"
              << "process CPU time per frame (all threads; steadier than the clock on a busy machine)\n"
              << std::left << std::setw(28) << "show" << std::right << std::setw(10) << frameCpu.median()
              << std::setw(10) << frameCpu.p95() << std::setw(14)
              << frameCpu.median() / floorsCpu["visible geometry"].median() << "\n";
    for (const auto& [name, samples] : floorsCpu) {
        std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << samples.median()
                  << std::setw(10) << samples.p95() << std::setw(14)
                  << samples.median() / floorsCpu["visible geometry"].median() << "\n";
    }
    std::cout << "\n"
              << "whole frame: " << 1000.0 / frameMedian << " frames a second; " << frameMedian / visibleFloor
              << " x the visible-geometry floor, " << frameMedian / allFloor << " x the all-geometry floor, "
              << frameMedian / clearFloor << " x the clear-only floor, " << frameMedian / texturedFloor
              << " x the textured floor (process CPU: " << frameCpu.median() / floorsCpu["textured geometry"].median()
              << ")\n"
              << "culling: " << 100.0 * culling.median() / frameMedian << " % of the frame; objects in view: median "
              << visibleObjects.median() << " of " << objects << "\n"
              << "allocations after the first frame: " << updateAllocations << " in update and uploads, "
              << frameAllocations << " in whole frames\n"
              << "load after: " << loadAverage() << "\n";
    // Looked up without adding: a phase that was not measured must not show up in the JSON.
    const auto medianOf = [&phases](const std::string& name) {
        const auto found = phases.find(name);
        return found == phases.end() ? 0.0 : found->second.median();
    };
    if (!variantFrames.empty()) {
        const double shipped = variantFrames["as shipped"].median();
        const double shippedCpu = variantCpu["as shipped"].median();
        std::cout << "\nthe scene's programs as shipped, with a part taken out or from --against, drawn in turn over "
                     "the same frames\n"
                  << std::left << std::setw(28) << "variant" << std::right << std::setw(10) << "median ms"
                  << std::setw(12) << "saves ms" << std::setw(10) << "CPU ms" << std::setw(12) << "saves CPU"
                  << std::setw(12) << "/ textured\n";
        for (const auto& name : variantNames) {
            const double median = variantFrames[name].median();
            const double cpu = variantCpu[name].median();
            std::cout << std::left << std::setw(28) << name << std::right << std::setw(10) << median << std::setw(12)
                      << shipped - median << std::setw(10) << cpu << std::setw(12) << shippedCpu - cpu << std::setw(11)
                      << median / texturedFloor << "\n";
        }
    }
    const double capturedFrames = options.captureFrames;
    if (options.captureFrames > 0) {
        std::cout << "capture of " << options.captureFrames << " frames from " << options.from << " s: drawing only "
                  << capturedFrames / drawOnlySeconds << " frames a second, the whole capture "
                  << capturedFrames / captureSeconds << " frames a second (" << drawOnlySeconds / captureSeconds
                  << " of drawing only); process CPU a frame: drawing only " << drawOnlyCpu / capturedFrames
                  << " ms, the whole capture " << captureCpu / capturedFrames << " ms\n"
                  << captureStages << "\n";
    }
    const double overlayCost = medianOf("whole frame with overlay") - frameMedian;
    const double overlayCpuCost = overlayFrameCpu.median() - frameCpu.median();
    const double overlayGpuCost = medianOf("scene and overlay draw (GPU)") - medianOf("scene draw (GPU)");
    if (options.overlay) {
        std::cout << "overlay (frames with it less frames without): " << overlayCost << " ms by the clock, "
                  << overlayCpuCost << " ms of process CPU time, " << overlayGpuCost << " ms of scene draw on the GPU ("
                  << (overlayGpuCost < 1.0 ? "within" : "over") << " the 1 ms budget)\n";
    }

    std::ostringstream json;
    json << std::fixed << std::setprecision(4) << "{\"label\":\"" << options.label << "\",\"renderer\":\"" << renderer
         << "\",\"width\":" << options.width << ",\"height\":" << options.height << ",\"samples\":" << options.samples
         << ",\"frames\":" << options.frames << ",\"from\":" << options.from << ",\"points\":" << options.points
         << ",\"step\":" << options.step << ",\"load\":\"" << loadBefore << "\",\"startup_ms\":" << startup
         << ",\"startup_from_construction_ms\":" << startupFromConstruction << ",\"startup_cpu_ms\":" << startupCpu
         << ",\"phases\":{";
    const auto entries = [&json](const std::map<std::string, Samples>& table) {
        bool first = true;
        for (const auto& [name, samples] : table) {
            json << (first ? "" : ",") << "\"" << name << "\":{\"median\":" << samples.median()
                 << ",\"p95\":" << samples.p95() << "}";
            first = false;
        }
    };
    entries(phases);
    json << "},\"floors\":{";
    entries(floors);
    json << "},\"floor_draws\":{";
    entries(floorDraws);
    json << "},\"floors_cpu\":{";
    entries(floorsCpu);
    json << "},\"frame_cpu\":{\"median\":" << frameCpu.median() << ",\"p95\":" << frameCpu.p95() << "}";
    json << ",\"culling\":{\"median\":" << culling.median() << ",\"p95\":" << culling.p95() << "}"
         << ",\"objects\":" << objects << ",\"visible_objects\":" << visibleObjects.median()
         << ",\"ratios\":{\"visible\":" << frameMedian / visibleFloor << ",\"all\":" << frameMedian / allFloor
         << ",\"clear\":" << frameMedian / clearFloor << ",\"textured\":" << frameMedian / texturedFloor
         << ",\"textured_cpu\":" << frameCpu.median() / floorsCpu["textured geometry"].median()
         << ",\"visible_cpu\":" << frameCpu.median() / floorsCpu["visible geometry"].median()
         << ",\"all_cpu\":" << frameCpu.median() / floorsCpu["all geometry"].median()
         << "},\"fps\":" << 1000.0 / frameMedian << ",\"allocations\":{\"update\":" << updateAllocations
         << ",\"frame\":" << frameAllocations << "}";
    if (options.captureFrames > 0) {
        json << ",\"capture\":{\"frames\":" << options.captureFrames
             << ",\"drawing_fps\":" << capturedFrames / drawOnlySeconds
             << ",\"capture_fps\":" << capturedFrames / captureSeconds
             << ",\"ratio\":" << drawOnlySeconds / captureSeconds
             << ",\"drawing_cpu_ms\":" << drawOnlyCpu / capturedFrames
             << ",\"capture_cpu_ms\":" << captureCpu / capturedFrames << "}";
    }
    if (options.overlay) {
        json << ",\"overlay\":{\"clock\":" << overlayCost << ",\"cpu\":" << overlayCpuCost
             << ",\"gpu\":" << overlayGpuCost << "}";
    }
    json << "}";
    std::cout << json.str() << std::endl;
    return 0;
}
