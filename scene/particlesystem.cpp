#include "scene/particlesystem.h"

#include "engine/assetroot.h"
#include "log/check.h"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

// Where new particles leave the emitter, in the emitter's own frame.
constexpr glm::vec3 emitterOffset{0.0f, 0.3f, 0.3f};
constexpr glm::vec3 emitterSideways{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 particleColor{0.8f, 0.8f, 1.0f};

// What an empty slot holds: an age of a whole lifetime, so the programs take it as dead.
constexpr glm::vec4 emptyState{0.0f, 0.0f, 0.0f, 1.0f};

bool finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

std::uint32_t emittedBy(float time, double rate)
{
    const double owed = std::floor(static_cast<double>(time) * rate);
    if (!(owed > 0.0)) {
        return 0;
    }
    constexpr double countable = std::numeric_limits<std::uint32_t>::max();
    return owed <= countable ? static_cast<std::uint32_t>(owed) : std::numeric_limits<std::uint32_t>::max();
}

SpawnRange spawnRange(float since, float time, double rate, std::uint32_t maximum)
{
    const std::uint32_t first = emittedBy(since, rate);
    const std::uint32_t end = emittedBy(time, rate);
    if (end <= first) {
        return {first, 0};
    }
    const std::uint32_t count = end - first;
    return count <= maximum ? SpawnRange{first, count} : SpawnRange{end - maximum, maximum};
}

std::int64_t rebuildStart(const StepGrid& grid, std::int64_t k)
{
    // One step more than the longest life: a particle started exactly that long ago has
    // died whatever the rounding of its age.
    const auto lifetimeSteps = static_cast<std::int64_t>(std::ceil(longestParticleLife * grid.rate)) + 1;
    std::int64_t start = k - lifetimeSteps;
    while (start < k && grid.time(start) < 0.0f) {
        ++start;
    }
    return start;
}

glm::vec3 rotateVector(const glm::quat& q, const glm::vec3& v)
{
    const glm::vec3 u{q.x, q.y, q.z};
    const glm::vec3 uv = glm::cross(u, v);
    return v + 2.0f * (q.w * uv + glm::cross(u, uv));
}

glm::vec3 trailVelocity(const glm::vec3& lastPosition, const glm::vec3& position, float dt)
{
    const glm::vec3 velocity = (lastPosition - position) / dt;
    return finite(velocity) ? velocity : glm::vec3{0.0f};
}

ParticleSystem::ParticleSystem()
{
    QM_CHECK(_maximumCount % particleGroupSize == 0, "ParticleSystem: the slots must fill whole work groups");
    const std::string particleProgram = shaderFolder() + "particles";
    _renderShader
        = std::make_unique<Shader>(particleProgram, std::unordered_set<GLenum>{GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    glUseProgram(_renderShader->_program);
    _particles.reserve(2);
    _particles.emplace_back(_attributeIndex, _maximumCount);
    _particles.emplace_back(_attributeIndex, _maximumCount);
    _particles[0].setLabel("particles A");
    _particles[1].setLabel("particles B");
    _particles[0]._auxBuffer->setLabel("particles A auxiliary");
    _particles[1]._auxBuffer->setLabel("particles B auxiliary");
    // The work group's size is the C++'s, handed to the program as a define.
    _computeShader
        = std::make_unique<Shader>(std::unordered_map<GLenum, std::string>{{GL_COMPUTE_SHADER,
                                                                            particleProgram + ".comp"}},
                                   "#define QM_PARTICLE_GROUP_SIZE " + std::to_string(particleGroupSize) + "\n");
    _computeShader->setLabel("particles compute");
    reset();
    glUseProgram(_computeShader->_program);
}

void ParticleSystem::reset()
{
    for (ParticleObject& particles : _particles) {
        glClearNamedBufferData(particles.vertexBuffer(_attributeIndex)._id, GL_RGBA32F, GL_RGBA, GL_FLOAT,
                               &emptyState.x);
        glClearNamedBufferData(particles._auxBuffer->_id, GL_RGBA32F, GL_RGBA, GL_FLOAT, nullptr);
    }
    // The compute program reads what the clears wrote.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    _current = 0;
    _lastTime.reset();
    _lastPosition = glm::vec3{0.0f};
}

void ParticleSystem::update(float dt, float time, const Keyframe& emitter)
{
    const SpawnRange spawn = spawnRange(_lastTime.value_or(time - dt), time, _spawnRate, _maximumCount);
    glUseProgram(_computeShader->_program);
    setSimulationUniforms(dt, spawn, emitter);
    _lastPosition = emitter.position;
    _lastTime = time;

    bindParticles(0, _particles[_current]);
    _current = _current == 0 ? 1 : 0;
    bindParticles(2, _particles[_current]);

    glDispatchCompute(_maximumCount / particleGroupSize, 1, 1);
    // The written particles are drawn as vertices now and read as storage next update.
    glMemoryBarrier(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT);
}

void ParticleSystem::rebuild(const StepGrid& grid, std::int64_t k, const EmitterPath& emitterAt)
{
    reset();
    std::int64_t step = rebuildStart(grid, k);
    // The first step only places the emitter, as the first frame of a run does: the next
    // step's trail starts there.
    const float startTime = grid.time(step);
    _lastPosition = emitterAt(startTime).position;
    _lastTime = startTime;
    for (++step; step <= k; ++step) {
        const float time = grid.time(step);
        update(grid.step(), time, emitterAt(time));
    }
}

void ParticleSystem::moveTo(const StepGrid& grid, std::int64_t k, const EmitterPath& emitterAt)
{
    const float time = grid.time(k);
    if (_lastTime && *_lastTime == grid.time(k - 1) && *_lastTime < time) {
        update(grid.step(), time, emitterAt(time));
    } else {
        rebuild(grid, k, emitterAt);
    }
}

void ParticleSystem::draw(const glm::mat4& viewProjection)
{
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_SRC_COLOR, GL_SRC_COLOR);
    glBlendEquation(GL_MAX);
    glEnable(GL_PROGRAM_POINT_SIZE);

    glUseProgram(_renderShader->_program);
    _renderShader->setUniform("modelMatrix", glm::mat4(1.0f));
    _renderShader->setUniform("viewMatrix", viewProjection);
    _renderShader->setUniform("diffuseColor", particleColor);

    // Every slot: the vertex program puts the empty and the dead ones out of view.
    glBindVertexArray(_particles[_current].vao());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(_maximumCount));

    glDisable(GL_PROGRAM_POINT_SIZE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glUseProgram(0);
}

void ParticleSystem::setSimulationUniforms(float dt, const SpawnRange& spawn, const Keyframe& emitter)
{
    Shader& program = *_computeShader;
    program.setUniform("DeltaT", dt);
    program.setUniform("MaximumCount", _maximumCount);
    program.setUniform("FirstNew", spawn.first);
    program.setUniform("NewCount", spawn.count);
    program.setUniform("sideways", rotateVector(emitter.rotation, emitterSideways));
    program.setUniform("startPos", emitter.position + rotateVector(emitter.rotation, emitterOffset));
    // On the first frame dt is 0 and the reversed motion is not a number; no particle
    // starts then, but the program still gets a finite value (zero).
    program.setUniform("startVel", trailVelocity(_lastPosition, emitter.position, dt));
}

// The particle state at `first` and its auxiliary values at `first` + 1.
void ParticleSystem::bindParticles(GLuint first, ParticleObject& particles) const
{
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, first, particles.vertexBuffer(_attributeIndex)._id);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, first + 1, particles._auxBuffer->_id);
}
