#pragma once

#include "engine/buffer.h"
#include "engine/shader.h"
#include "scene/keyframe.h"
#include "scene/particleobject.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

// Invocations per work group of the particle compute program (its local_size_x).
constexpr std::uint32_t particleGroupSize = 256;

// Work groups dispatched for `count` current particles: always one more than the
// current particles fill, so that at least one invocation is free to spawn.
constexpr std::uint32_t dispatchGroups(std::uint32_t count)
{
    return count / particleGroupSize + 1;
}

// Adds dt * rate to `accumulator` and takes out the whole particles owed, leaving the
// fraction for later. A non-finite dt owes nothing: it would poison the accumulator for
// the rest of the run. Whole particles beyond what 32 bits can count are dropped, not
// carried over: no frame can start more than the system holds anyway.
std::uint32_t takeSpawnCount(double& accumulator, float dt, double rate);

// v rotated by q = (x, y, z, w): v + 2 (w (u x v) + u x (u x v)) with u = (x, y, z).
// Exact for unit quaternions; the zero quaternion leaves v as it is.
glm::vec3 rotateVector(const glm::quat& q, const glm::vec3& v);

// The emitter's motion reversed, (last - current) / dt, or zero when that is not finite
// (dt is 0 on the first frame of a run): new particles inherit it.
glm::vec3 trailVelocity(const glm::vec3& lastPosition, const glm::vec3& position, float dt);

// GPU particles that leave an emitter, at `_spawnRate` per second. A compute program
// advances the particles of `_particles[_current]` into the other ParticleObject and
// spawns new ones there; the live count comes back through an atomic counter.
class ParticleSystem {
public:
    // Needs a current GL context; reads assetRoot + "shader/particles" (.comp, .vert, .frag).
    ParticleSystem();

    // False when the particle programs' files did not give programs (reported as they were read).
    bool built() const { return _renderShader->built() && _computeShader->built(); }

    // One simulation step; `emitter`'s position and rotation place the new particles.
    // The compute program stays the current program.
    void update(float dt, float time, const Keyframe& emitter);

    // Draws the live particles with max blending on top of what is there.
    void draw(const glm::mat4& viewProjection);

    std::unique_ptr<Shader> _computeShader;
    std::unique_ptr<Shader> _renderShader;
    std::uint8_t _current = 0;
    std::vector<ParticleObject> _particles;
    std::unique_ptr<Buffer> _counterBuffer;
    std::uint32_t _maximumCount = 4096;
    std::uint32_t _count = 0; // writable: 0 removes every particle at once
    std::uint32_t _attributeIndex = 0;
    double _spawnAccumulator = 0.0;
    double _spawnRate = 128.0;
    glm::vec3 _lastPosition{0.0f};

private:
    void setSimulationUniforms(float dt, float time, std::uint32_t spawnCount, const Keyframe& emitter);
    void bindParticles(GLuint first, ParticleObject& particles) const;
    void readBackCount();
};
