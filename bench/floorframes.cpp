/*
 * Draws the floors, the cheapest frames that the show's own frames can be compared with, by
 * replaying recorded frame states with small programs. The constructor gathers the scene once: one
 * draw command per object, a ring buffer for per-frame data, two programs. For each kind of floor,
 * draw() runs drawFrame() over all the states, taking wall and CPU time per frame, then reads the
 * GPU times after the last one. A GL context must be current throughout, and the show, target and
 * presenter must outlive the object, which keeps references into them.
 */
#include "floorframes.h"

#include "framelaps.h"
#include "gputimer.h"
#include "presenter.h"

#include "app/quillmoor.h"
#include "engine/rendertarget.h"
#include "scene/fragmentdata.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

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

} // namespace

FloorFrames::FloorFrames(Quillmoor& show, const RenderTarget& target, Presenter& presenter)
    : _target(target),
      _presenter(presenter),
      _mesh(show.renderer().mesh()),
      _materials(show.renderer().gpu().materials())
{
    // The order of these records numbers the objects: motions, commands and flags below are all
    // indexed by it.
    SceneRecords records = gatherSceneRecords(show.renderer().sceneRoot());
    std::vector<ObjectMotion> motions = motionsOf(records);
    const std::size_t nodes = motions.size();
    std::vector<DrawElementsIndirectCommand> commands(nodes);
    if (_mesh != nullptr && _mesh->indirectBuffer()) {
        // One command per object is read, so the buffer must hold at least that many, in the same
        // order. Without a buffer the commands stay zeroed.
        _mesh->indirectBuffer()->read(commands.data(), nodes * sizeof(DrawElementsIndirectCommand));
    }
    for (std::uint32_t k = 0; k < nodes; ++k) {
        // Culling packs the commands it keeps at the front of _seen, so a command's position no
        // longer tells its object; baseInstance carries the object's index along.
        commands[k].baseInstance = k;
    }
    _cull = std::make_unique<SceneCulling>(motions, commands, std::vector<std::uint8_t>(nodes, 0));
    _seen.resize(nodes);
    // A ring region holds the object records first, then the commands from _commandsAt on. That
    // offset is rounded up because glBindBufferRange accepts only aligned storage offsets.
    // Counting at least one object keeps both parts non-empty for an empty scene.
    _commandsAt = FrameRing::aligned(std::max<std::size_t>(nodes, 1) * sizeof(ObjectRecord));
    _ring = std::make_unique<FrameRing>(_commandsAt
                                        + std::max<std::size_t>(nodes, 1) * sizeof(DrawElementsIndirectCommand));
    _plainProgram = floorProgram("floor");
    _texturedProgram = floorProgram("texturedfloor");

    // Every pixel of the textured floor samples the first texture a material of the show has.
    std::vector<FragmentData> materialRecords(_materials._size / sizeof(FragmentData));
    _materials.read(materialRecords);
    const auto textured = std::find_if(materialRecords.begin(), materialRecords.end(),
                                       [](const FragmentData& m) { return m.color.x < 0.0f; });
    // A negative color.x marks a material with a texture. The 64-bit handle goes to the shader as
    // two 32-bit halves, low first: 0x0000000500000007 becomes (7, 5). With no textured material
    // both are 0.
    const std::uint64_t fallbackHandle = textured == materialRecords.end() ? 0 : textured->textureHandle;
    glProgramUniform2ui(_texturedProgram->_program, _texturedProgram->getUniformLocation("fallbackHandle"),
                        static_cast<GLuint>(fallbackHandle), static_cast<GLuint>(fallbackHandle >> 32));
}

FloorFrames::~FloorFrames() = default;

void FloorFrames::drawFrame(Floor kind, const FrameState& state, const GpuTimer& gpu, ShowFigures* figures)
{
    // Stays 0 for the clear-only floor, which then skips the ring and the draw.
    std::uint32_t drawn = 0;
    if (kind != Floor::Clear) {
        const auto t = BenchClock::now();
        _cull->updateBounds(state.objects, state.bones);
        drawn = _cull->write(state.viewProjection, kind != Floor::AllGeometry, _seen, _none).opaque;
        // The textured floor culls in the same way, so only one kind adds these figures, or each
        // frame would count twice.
        if (kind == Floor::VisibleGeometry && figures != nullptr) {
            figures->culling.add(millisecondsSince(t));
            figures->visibleObjects.add(drawn);
        }
        const auto region = _ring->next();
        // The state may hold no more objects than the constructor counted, or this copy would run
        // into the commands.
        std::memcpy(region.data(), state.objects.data(), state.objects.size() * sizeof(ObjectRecord));
        std::memcpy(region.data() + _commandsAt, _seen.data(), drawn * sizeof(DrawElementsIndirectCommand));
    }
    _target.bind();
    // Culling and copying are done by now, so the timestamps enclose just the clear and the draw.
    gpu.begin(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (drawn > 0) {
        Shader& program = kind == Floor::TexturedGeometry ? *_texturedProgram : *_plainProgram;
        program.setUniform("viewProjMatrix", state.viewProjection);
        glUseProgram(program._program);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, _materials._id);
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, _ring->buffer(), static_cast<GLintptr>(_ring->offset()),
                          static_cast<GLsizeiptr>(_commandsAt));
        // The commands are bound twice: here as storage for the shaders, below as the source of
        // the indirect draw.
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 5, _ring->buffer(),
                          static_cast<GLintptr>(_ring->offset() + _commandsAt),
                          static_cast<GLsizeiptr>(drawn * sizeof(DrawElementsIndirectCommand)));
        glBindVertexArray(_mesh->vao());
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, _ring->buffer());
        // With an indirect buffer bound, the pointer argument is a byte offset into it; stride 0
        // means tightly packed commands.
        glMultiDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_INT,
                                    reinterpret_cast<const void*>(
                                        static_cast<std::uintptr_t>(_ring->offset() + _commandsAt)),
                                    static_cast<GLsizei>(drawn), 0);
        glUseProgram(0);
        // Fenced after the draw that reads the region, so the ring can tell when the GPU is done
        // with it.
        _ring->fence();
    }
    gpu.end(0);
    _presenter.present();
}

// Needs at least one state, as the warming frame uses the first.
void FloorFrames::draw(const std::vector<FrameState>& states, ShowFigures& figures)
{
    const std::vector<std::pair<Floor, std::string>> kinds = {{Floor::Clear, "clear only"},
                                                              {Floor::AllGeometry, "all geometry"},
                                                              {Floor::VisibleGeometry, "visible geometry"},
                                                              {Floor::TexturedGeometry, "textured geometry"}};
    for (const auto& [kind, name] : kinds) {
        // One unrecorded frame per kind keeps first-use costs out of the figures; this timer is
        // never read.
        const GpuTimer warm(1);
        drawFrame(kind, states.front(), warm, nullptr);
        // Timer results are read once the run is done, so that reading them never makes a
        // frame wait for the GPU.
        std::vector<std::unique_ptr<GpuTimer>> timers;
        for (std::size_t i = 0; i < states.size(); ++i) {
            timers.push_back(std::make_unique<GpuTimer>(1));
        }
        // Started after the timers are made, so creating the queries does not count in the first
        // lap.
        FrameLaps laps;
        for (std::size_t i = 0; i < states.size(); ++i) {
            drawFrame(kind, states[i], *timers[i], &figures);
            const FrameLaps::Lap lap = laps.lap();
            figures.floors[name].add(lap.clock);
            figures.floorsCpu[name].add(lap.cpu);
        }
        _presenter.finish();
        for (const auto& timer : timers) {
            figures.floorDraws[name].add(timer->available() ? timer->milliseconds(0) : 0.0);
        }
    }
}
