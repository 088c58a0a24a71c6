#pragma once

#include "engine/buffer.h"
#include "engine/shader.h"
#include "engine/stepgrid.h"
#include "scene/keyframe.h"
#include "scene/particleobject.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Invocations per work group of the particle compute program (its local_size_x).
constexpr std::uint32_t particleGroupSize = 256;

// The longest a particle lives, in seconds (the compute program draws lifetimes up to it).
constexpr float longestParticleLife = 3.5f;

// Particles the emitter has started from show time 0 up to `time`, at `rate` a second:
// the emission index of the next one. Nothing is started before 0; a time that is not a
// number starts nothing; counts beyond 32 bits stop there.
std::uint32_t emittedBy(float time, double rate);

// The particles an update from `since` to `time` starts: emission indices first, first + 1,
// ... below first + count. Only the newest `maximum` are started when more are owed, as no
// more can be kept.
struct SpawnRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};
SpawnRange spawnRange(float since, float time, double rate, std::uint32_t maximum);

// The step a rebuild at step k of `grid` starts from: far enough back that every particle
// started before it has died by step k, but not before show time 0, where the show starts
// with no particles.
std::int64_t rebuildStart(const StepGrid& grid, std::int64_t k);

// v rotated by q = (x, y, z, w): v + 2 (w (u x v) + u x (u x v)) with u = (x, y, z).
// Exact for unit quaternions; the zero quaternion leaves v as it is.
glm::vec3 rotateVector(const glm::quat& q, const glm::vec3& v);

// The emitter's motion reversed, (last - current) / dt, or zero when that is not finite
// (dt is 0 on the first frame of a run): new particles inherit it.
glm::vec3 trailVelocity(const glm::vec3& lastPosition, const glm::vec3& position, float dt);

// Where the emitter is at a show time.
using EmitterPath = std::function<Keyframe(float time)>;

// GPU particles that leave an emitter, at `spawnRate()` per second. The particles live in
// a ring of `_maximumCount` slots: the n-th particle the emitter starts since show time 0
// lives in slot n % _maximumCount, and its random numbers come from n. A compute program
// advances every slot of `_particles[_current]` into the same slot of the other
// ParticleObject, or starts a new particle there. So the particles at a show time depend
// only on the steps that led there, never on how the GPU's threads ran, and the state at
// a time can be rebuilt from the time alone.
class ParticleSystem {
public:
    // Needs a current GL context; reads shaderFolder() + "particles" (.comp, .vert, .frag).
    ParticleSystem();

    // False when the particle programs' files did not give programs (reported as they were read).
    bool built() const { return _renderShader->built() && _computeShader->built(); }

    // One simulation step of `dt` seconds, ending at show time `time`; `emitter`'s position
    // and rotation place the new particles. The particles started are those the emitter
    // owes between the last update's time and `time` (after a reset, between time - dt and
    // time). The compute program stays the current program.
    void update(float dt, float time, const Keyframe& emitter);

    // No particles, and no last update: a clean start.
    void reset();

    // The particles at step k of `grid`, as any run of steps along the grid leaves them:
    // a reset, then the steps over the longest lifetime before it (see rebuildStart),
    // simulated without drawing.
    void rebuild(const StepGrid& grid, std::int64_t k, const EmitterPath& emitterAt);

    // Step k of `grid`: one update when the last update was step k - 1 of the same grid,
    // a rebuild otherwise.
    void moveTo(const StepGrid& grid, std::int64_t k, const EmitterPath& emitterAt);

    // Draws the live particles with max blending on top of what is there.
    void draw(const glm::mat4& viewProjection);

    double spawnRate() const { return _spawnRate; }
    void setSpawnRate(double rate) { _spawnRate = rate; }
    std::uint32_t maximumCount() const { return _maximumCount; }

    std::unique_ptr<Shader> _computeShader;
    std::unique_ptr<Shader> _renderShader;
    std::uint8_t _current = 0;
    std::vector<ParticleObject> _particles;
    std::uint32_t _attributeIndex = 0;

private:
    void setSimulationUniforms(float dt, const SpawnRange& spawn, const Keyframe& emitter);
    void bindParticles(GLuint first, ParticleObject& particles) const;

    std::uint32_t _maximumCount = 4096;
    double _spawnRate = 128.0;
    glm::vec3 _lastPosition{0.0f};
    std::optional<float> _lastTime;
};
