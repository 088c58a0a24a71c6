#include "scene/particlesystem.h"

#include "engine/assetroot.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Where new particles leave the emitter, in the emitter's own frame.
constexpr glm::vec3 emitterOffset{0.0f, 0.3f, 0.3f};
constexpr glm::vec3 emitterSideways{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 particleColor{0.8f, 0.8f, 1.0f};

bool finite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

std::uint32_t takeSpawnCount(double& accumulator, float dt, double rate)
{
    if (std::isfinite(dt)) {
        accumulator += static_cast<double>(dt) * rate;
    }
    if (!(accumulator >= 1.0)) {
        return 0;
    }
    const double whole = std::floor(accumulator);
    accumulator -= whole;
    constexpr double countable = std::numeric_limits<std::uint32_t>::max();
    return whole <= countable ? static_cast<std::uint32_t>(whole) : std::numeric_limits<std::uint32_t>::max();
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
    const std::string particleProgram = assetRoot + "shader/particles";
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
    _computeShader = std::make_unique<Shader>(particleProgram, std::unordered_set<GLenum>{GL_COMPUTE_SHADER});
    _computeShader->setLabel("particles compute");
    glUseProgram(_computeShader->_program);
    _counterBuffer = std::make_unique<Buffer>(&_count, sizeof(_count), GL_DYNAMIC_STORAGE_BIT);
    _counterBuffer->setLabel("particle count");
}

void ParticleSystem::update(float dt, float time, const Keyframe& emitter)
{
    const std::uint32_t spawnCount = takeSpawnCount(_spawnAccumulator, dt, _spawnRate);
    glUseProgram(_computeShader->_program);
    setSimulationUniforms(dt, time, spawnCount, emitter);
    _lastPosition = emitter.position;

    bindParticles(0, _particles[_current]);
    _current = _current == 0 ? 1 : 0;
    bindParticles(2, _particles[_current]);
    glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, 4, _counterBuffer->_id);

    glDispatchCompute(dispatchGroups(_count), 1, 1);
    // The counter comes back through glGetNamedBufferSubData and is reset through
    // glNamedBufferSubData: both are buffer updates that must see the shader's writes.
    glMemoryBarrier(GL_ATOMIC_COUNTER_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
    readBackCount();
    // The written particles are drawn as vertices now and read as storage next update.
    glMemoryBarrier(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT);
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

    glBindVertexArray(_particles[_current].vao());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(_count));

    glDisable(GL_PROGRAM_POINT_SIZE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glUseProgram(0);
}

void ParticleSystem::setSimulationUniforms(float dt, float time, std::uint32_t spawnCount, const Keyframe& emitter)
{
    Shader& program = *_computeShader;
    program.setUniform("LastCount", _count);
    program.setUniform("DeltaT", dt);
    program.setUniform("time", time);
    program.setUniform("MaximumCount", _maximumCount);
    program.setUniform("spawnCount", spawnCount);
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

// The counter holds how many particles the compute program wrote: the next `_count`.
void ParticleSystem::readBackCount()
{
    std::uint32_t written = 0;
    _counterBuffer->read(&written, sizeof(written));
    _count = written;
    const std::uint32_t zero = 0;
    _counterBuffer->update(&zero, sizeof(zero));
}
