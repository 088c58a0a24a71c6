/*
 * Runs the GPU particle system on a real context and judges it by what GL holds afterwards:
 * uniforms of the compute program, buffer contents, bindings and drawn pixels. The fixture builds
 * a new system for each test and steps it with an accumulated time. Each update reads one of two
 * particle objects and writes the other, so the helpers pick the buffers through the current index
 * after the step. Later tests compare particles reached by single steps with particles rebuilt at
 * once, which works because the emitter path is a function of time.
 */
#include "scene/particlesystem.h"

#include "gl/offscreen.h"
#include "support/glcontext.h"
#include "support/workingdirectory.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The particle programs are read from ./assets/shader/ below the working directory.

// Lifetimes the compute program draws from, in seconds.
constexpr float shortestLife = 2.5f;
constexpr float longestLife = 3.5f;

// glm::quat takes w first, so this is the identity, while the next one has no length at all and
// describes no rotation.
const glm::quat noRotation(1.0f, 0.0f, 0.0f, 0.0f);
const glm::quat zeroQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
// Turns +z onto +x and +x onto -z, the directions that the rotation and trail tests count on.
const glm::quat quarterAboutUp = glm::angleAxis(glm::radians(90.0f), glm::vec3{0.0f, 1.0f, 0.0f});

Keyframe emitterAt(const glm::vec3& position, const glm::quat& rotation = noRotation)
{
    Keyframe key;
    key.position = position;
    key.rotation = rotation;
    return key;
}

// A name that the linked program does not have as an active uniform gives -1, which fails the test
// here with the name instead of leaving a puzzling zero in the caller.
GLint location(GLuint program, const char* name)
{
    const GLint at = glGetUniformLocation(program, name);
    EXPECT_GE(at, 0) << name;
    return at;
}

std::uint32_t uintUniform(GLuint program, const char* name)
{
    GLuint value = 0;
    glGetUniformuiv(program, location(program, name), &value);
    return value;
}

float floatUniform(GLuint program, const char* name)
{
    float value = 0.0f;
    glGetUniformfv(program, location(program, name), &value);
    return value;
}

glm::vec3 vec3Uniform(GLuint program, const char* name)
{
    glm::vec3 value{0.0f};
    glGetUniformfv(program, location(program, name), &value.x);
    return value;
}

::testing::AssertionResult near(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    // Compares each component by itself. A NaN makes its comparison false, so a division by zero
    // in the system cannot pass as near.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tolerance)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The binding points are indexed state, so the plain integer query above cannot tell them apart.
GLuint storageBinding(GLuint index)
{
    GLint name = 0;
    glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, index, &name);
    return static_cast<GLuint>(name);
}

// The first `count` 16-byte values of a GL buffer.
std::vector<glm::vec4> values(GLuint buffer, std::uint32_t count)
{
    std::vector<glm::vec4> contents(count);
    glGetNamedBufferSubData(buffer, 0, static_cast<GLsizeiptr>(count * sizeof(glm::vec4)), contents.data());
    return contents;
}

// w is the age as a share of the particle's own lifetime: 1.4 s into a life of 3.5 s it is 0.4.
// From 1 on the slot counts as empty.
bool alive(const glm::vec4& state)
{
    return state.w < 1.0f;
}

// A path that keeps turning and moving, so every step starts its particles somewhere new.
Keyframe circling(float time)
{
    Keyframe key;
    key.position = {6.0f * std::cos(time), 0.5f * std::sin(3.0f * time), 6.0f * std::sin(time)};
    key.rotation = glm::angleAxis(time, glm::vec3{0.0f, 1.0f, 0.0f});
    return key;
}

// An RGBA8 frame read back from the bound framebuffer.
struct Frame {
    int width;
    int height;
    std::vector<unsigned char> pixels;

    // Reads whatever framebuffer is bound, so it must be called while the Offscreen that was drawn
    // into is still in scope.
    static Frame read(int width, int height) { return {width, height, readPixels(width, height)}; }

    // Four bytes per pixel with row 0 at the bottom, as GL returns them: in a frame 320 wide,
    // pixel (2, 1) starts at byte (320 + 2) * 4 = 1288.
    const unsigned char* at(int x, int y) const { return &pixels[static_cast<std::size_t>((y * width + x) * 4)]; }
    bool lit(int x, int y) const
    {
        const unsigned char* p = at(x, y);
        // The small threshold lets nearly black pixels count as unlit.
        return std::max({p[0], p[1], p[2]}) > 4;
    }

    // Binary PPM, top row first, for a person to look at.
    void save(const fs::path& path) const
    {
        std::ofstream file(path, std::ios::binary);
        file << "P6\n" << width << " " << height << "\n255\n";
        // The image format wants the top row first, so the rows are walked backwards; alpha is
        // dropped by writing 3 of the 4 bytes.
        for (int y = height - 1; y >= 0; --y) {
            for (int x = 0; x < width; ++x) {
                file.write(reinterpret_cast<const char*>(at(x, y)), 3);
            }
        }
    }
};

struct LitArea {
    int count = 0;
    int beyondRadius = 0; // lit pixels farther than the radius from the centre
};

LitArea litAround(const Frame& frame, const glm::vec2& centre, float radius)
{
    LitArea area;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (frame.lit(x, y)) {
                ++area.count;
                // Measures from the middle of the pixel, since project() gives positions in which
                // whole numbers are pixel edges.
                const glm::vec2 pixel{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                area.beyondRadius += glm::length(pixel - centre) > radius ? 1 : 0;
            }
        }
    }
    return area;
}

// Window coordinates of a world point, for a viewport of the given size at the origin.
glm::vec2 project(const glm::mat4& viewProjection, const glm::vec3& point, int width, int height)
{
    // With frontCamera(20, 16/9) and 320 by 180 pixels, the point (3, -0.7, 0.3) has x = 3 / 10 =
    // 0.3 after the division, which lands at (0.15 + 0.5) * 320 = 208.
    const glm::vec4 clip = viewProjection * glm::vec4(point, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(width), (ndc.y * 0.5f + 0.5f) * static_cast<float>(height)};
}

// An orthographic camera on the z axis looking at the origin, `wide` world units across.
glm::mat4 frontCamera(float wide, float aspect)
{
    // The height follows from the aspect, so a world unit covers as many pixels upwards as
    // sideways when the viewport has the same aspect.
    const float halfWidth = wide * 0.5f;
    const float halfHeight = halfWidth / aspect;
    return glm::ortho(-halfWidth, halfWidth, -halfHeight, halfHeight, 0.1f, 100.0f)
           * glm::lookAt(glm::vec3{0.0f, 0.0f, 20.0f}, glm::vec3{0.0f}, glm::vec3{0.0f, 1.0f, 0.0f});
}

class ParticleSystemTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The programs are looked up relative to the working directory while the system is
        // constructed, so this has to come before the next line.
        const WorkingDirectory inRepository(repositoryRoot());
        _system = std::make_unique<ParticleSystem>();
    }

    // The context is shared by every test: leave no particle state behind.
    void TearDown() override
    {
        // The fixture's members are destroyed only after TearDown has returned, so the system is
        // released by hand here, ahead of the base class's own clean-up.
        _system.reset();
        // Drawing leaves the blend equation at GL_MAX, which would change the blending of whatever
        // test comes next on this context.
        glBlendEquation(GL_FUNC_ADD);
        glUseProgram(0);
        GLTest::TearDown();
    }

    ParticleSystem& system() { return *_system; }
    GLuint compute() const { return _system->_computeShader->_program; }

    // The demo's first frame (dt 0) places the emitter without spawning anything.
    void start(const Keyframe& emitter) { _system->update(0.0f, 0.0f, emitter); }

    // The time passed on is that of the step's end. It keeps growing over several calls within a
    // test, and the system works out which particles are owed from it, so steps must not be given
    // a time of their own.
    void run(int steps, float dt, const Keyframe& emitter)
    {
        for (int step = 0; step < steps; ++step) {
            _time += dt;
            _system->update(dt, _time, emitter);
        }
    }

    // Every slot of the current particles as the compute program wrote them: position
    // and age, then velocity and lifetime.
    std::vector<glm::vec4> slots()
    {
        // Looked up on each call because every update changes which of the two objects is current.
        ParticleObject& current = _system->_particles[_system->_current];
        std::vector<glm::vec4> contents = values(current.vertexBuffer(0)._id, _system->maximumCount());
        const std::vector<glm::vec4> motion = values(current._auxBuffer->_id, _system->maximumCount());
        // The result holds twice maximumCount values: entry k is a slot's position and age, entry
        // maximumCount + k its velocity and lifetime. Empty slots stay in, so comparisons cover
        // them as well.
        contents.insert(contents.end(), motion.begin(), motion.end());
        return contents;
    }

    // The live particles: position and age.
    std::vector<glm::vec4> particleStates()
    {
        ParticleObject& current = _system->_particles[_system->_current];
        std::vector<glm::vec4> states = values(current.vertexBuffer(0)._id, _system->maximumCount());
        // Removing the empty slots closes the gaps, so an index in the result is no slot number.
        std::erase_if(states, [](const glm::vec4& state) { return !alive(state); });
        return states;
    }

    std::uint32_t liveCount() { return static_cast<std::uint32_t>(particleStates().size()); }

private:
    std::unique_ptr<ParticleSystem> _system;
    float _time = 0.0f;
};

TEST_F(ParticleSystemTest, BuildsTwoParticleObjectsOfFullCapacityWithEverySlotEmpty)
{
    ASSERT_EQ(system()._particles.size(), 2u);
    for (ParticleObject& particles : system()._particles) {
        // 4096 slots of one vec4, 16 bytes each; the second buffer has the same layout for
        // velocity and lifetime.
        EXPECT_EQ(particles.vertexBuffer(0)._size, 4096u * 16u);
        EXPECT_EQ(particles._auxBuffer->_size, 4096u * 16u);
        GLint flags = 0;
        glGetNamedBufferParameteriv(particles.vertexBuffer(0)._id, GL_BUFFER_STORAGE_FLAGS, &flags);
        EXPECT_EQ(flags, GL_DYNAMIC_STORAGE_BIT);
        GLint size = 0, type = 0;
        glGetVertexArrayIndexediv(particles.vao(), 0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexArrayIndexediv(particles.vao(), 0, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        EXPECT_EQ(size, 4);
        EXPECT_EQ(type, GL_FLOAT);
    }
    for (ParticleObject& particles : system()._particles) {
        // Both objects must start empty, because the first step reads one of them as its previous
        // particles and stale contents would come to life.
        for (const glm::vec4& state : values(particles.vertexBuffer(0)._id, 4096)) {
            ASSERT_FALSE(alive(state));
        }
    }
    // Construction leaves the compute program in use.
    EXPECT_EQ(static_cast<GLuint>(integer(GL_CURRENT_PROGRAM)), compute());
}

struct ScheduleCase {
    std::string name;
    friend void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }
    float dt;
    // Particles expected from each step in turn; the length of the list is the number of steps
    // run.
    std::vector<std::uint32_t> spawned;
};

class SpawnSchedule : public ParticleSystemTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(SpawnSchedule, SendsTheOwedCountAndStartsExactlyThatMany)
{
    start(emitterAt({1.0f, 0.0f, 0.0f}));
    std::uint32_t expected = 0;
    for (std::size_t step = 0; step < GetParam().spawned.size(); ++step) {
        // Puts in a value that no case expects, so a step that fails to send its count, above all
        // a count of 0, is noticed.
        glProgramUniform1ui(compute(), location(compute(), "NewCount"), 999u);
        run(1, GetParam().dt, emitterAt({1.0f, 0.0f, 0.0f}));
        // FirstNew is the running number of the step's first particle, hence it is compared before
        // this step's count is added.
        EXPECT_EQ(uintUniform(compute(), "FirstNew"), expected) << "step " << step;
        expected += GetParam().spawned[step];
        EXPECT_EQ(uintUniform(compute(), "NewCount"), GetParam().spawned[step]) << "step " << step;
        EXPECT_EQ(liveCount(), expected) << "step " << step;
    }
}

// At 128 per second the totals are rounded down and each step gets the difference. Steps of 0.01 s
// reach 1.28, 2.56, 3.84 and 5.12, so totals of 1, 2, 3 and 5 and counts of 1, 1, 1 and 2. The
// remainder is carried, not lost, which is why the 0.005 s case starts with 0 and then gets 1.
INSTANTIATE_TEST_SUITE_P(Particles, SpawnSchedule,
                         ::testing::Values(ScheduleCase{"SixtyFourthOfASecond", 1.0f / 64.0f, {2, 2, 2}},
                                           ScheduleCase{"HundredthOfASecond", 0.01f, {1, 1, 1, 2}},
                                           ScheduleCase{"TwoHundredthOfASecond", 0.005f, {0, 1}}),
                         [](const auto& c) { return c.param.name; });

TEST_F(ParticleSystemTest, SimulationUniformsCarryTheStepAndTheEmitter)
{
    system().update(0.5f, 7.0f, emitterAt({1.0f, 2.0f, 3.0f}));
    // The number follows from the absolute time, not from what this system has spawned so far: 6.5
    // * 128 = 832, although this is its first step.
    EXPECT_EQ(uintUniform(compute(), "FirstNew"), 832u) << "the particles owed from 6.5 s to 7 s";
    EXPECT_EQ(uintUniform(compute(), "NewCount"), 64u);
    EXPECT_EQ(uintUniform(compute(), "MaximumCount"), 4096u);
    EXPECT_EQ(floatUniform(compute(), "DeltaT"), 0.5f);
    // The emitter starts at the origin, so the first step moved it from there.
    EXPECT_TRUE(near(vec3Uniform(compute(), "startVel"), {-2.0f, -4.0f, -6.0f}));

    EXPECT_EQ(liveCount(), 64u);
    system().update(0.25f, 7.25f, emitterAt({1.0f, 2.5f, 3.0f}));
    EXPECT_EQ(uintUniform(compute(), "FirstNew"), 896u);
    EXPECT_EQ(uintUniform(compute(), "NewCount"), 32u);
    // The start velocity points against the emitter's motion: it rose 0.5 in 0.25 s, so the
    // particles get -0.5 / 0.25 = -2 upwards.
    EXPECT_TRUE(near(vec3Uniform(compute(), "startVel"), {0.0f, -2.0f, 0.0f}));
}

TEST_F(ParticleSystemTest, FirstFrameSendsAZeroVelocityAndSpawnsNothing)
{
    system().update(0.0f, 0.0f, emitterAt({4.0f, 1.0f, -2.0f}));
    // A step of length 0 would divide the emitter's move by zero; the tolerance of 0 demands an
    // exact zero velocity.
    EXPECT_TRUE(near(vec3Uniform(compute(), "startVel"), glm::vec3{0.0f}, 0.0f));
    EXPECT_EQ(uintUniform(compute(), "NewCount"), 0u);
    EXPECT_EQ(liveCount(), 0u);
    // The next step moves on from where the first frame placed the emitter.
    run(1, 0.5f, emitterAt({5.0f, 1.0f, -2.0f}));
    // Only the move from x = 4 to 5 counts, so -1 / 0.5 = -2; measured from the origin it would
    // have been -10.
    EXPECT_TRUE(near(vec3Uniform(compute(), "startVel"), {-2.0f, 0.0f, 0.0f}));
}

struct RotationCase {
    std::string name;
    friend void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }
    glm::quat rotation;
    glm::vec3 sideways;
    // Expected shift of the start position from the emitter, after the rotation has been applied.
    glm::vec3 startOffset;
};

class EmitterRotation : public ParticleSystemTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(EmitterRotation, TurnsSidewaysAndTheStartOffset)
{
    const glm::vec3 position{1.0f, 2.0f, 3.0f};
    system().update(1.0f / 64.0f, 0.0f, emitterAt(position, GetParam().rotation));
    EXPECT_TRUE(near(vec3Uniform(compute(), "sideways"), GetParam().sideways));
    EXPECT_TRUE(near(vec3Uniform(compute(), "startPos"), position + GetParam().startOffset));
}

// Unrotated, the offset is 0.3 up and 0.3 forward along +z. The quarter turn moves the forward
// part onto +x, and the half turn about z flips the upward part. A quaternion of zeros must behave
// like the identity, not collapse both vectors to zero.
INSTANTIATE_TEST_SUITE_P(
    Particles, EmitterRotation,
    ::testing::Values(RotationCase{"ZeroQuaternion", zeroQuaternion, {1.0f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.3f}},
                      RotationCase{"Identity", noRotation, {1.0f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.3f}},
                      RotationCase{"QuarterTurnAboutUp", quarterAboutUp, {0.0f, 0.0f, -1.0f}, {0.3f, 0.3f, 0.0f}},
                      RotationCase{"HalfTurnAboutForward",
                                   glm::quat(0.0f, 0.0f, 0.0f, 1.0f),
                                   {-1.0f, 0.0f, 0.0f},
                                   {0.0f, -0.3f, 0.3f}}),
    [](const auto& c) { return c.param.name; });

TEST_F(ParticleSystemTest, NewParticlesStartAtTheEmitterWithAFreshLife)
{
    const Keyframe emitter = emitterAt({2.0f, -1.0f, 0.5f});
    start(emitter);
    run(1, 0.25f, emitter);
    ASSERT_EQ(liveCount(), 32u);
    for (const glm::vec4& particle : particleStates()) {
        // The emitter's position plus the unrotated offset (0, 0.3, 0.3).
        EXPECT_TRUE(near(glm::vec3(particle), {2.0f, -0.7f, 0.8f}));
        // Exactly 0, because a particle is not aged in the step that starts it; other tests use
        // this to tell new particles from older ones.
        EXPECT_EQ(particle.w, 0.0f);
    }
}

TEST_F(ParticleSystemTest, CurrentFlipsAndTheDrawReadsTheParticlesJustWritten)
{
    const Keyframe emitter = emitterAt({0.0f, 0.0f, 0.0f});
    // The index begins at 0, so three steps must make it 1, 0 and 1.
    for (int expected : {1, 0, 1}) {
        const std::uint8_t before = system()._current;
        run(1, 1.0f / 64.0f, emitter);
        ASSERT_EQ(system()._current, expected);
        ParticleObject& read = system()._particles[before];
        ParticleObject& written = system()._particles[system()._current];
        // Bindings 0 and 1 are what the compute program reads, 2 and 3 what it writes. Mixing up
        // the pairs would simulate from stale particles or overwrite the input.
        EXPECT_EQ(storageBinding(0), read.vertexBuffer(0)._id);
        EXPECT_EQ(storageBinding(1), read._auxBuffer->_id);
        EXPECT_EQ(storageBinding(2), written.vertexBuffer(0)._id);
        EXPECT_EQ(storageBinding(3), written._auxBuffer->_id);

        system().draw(glm::mat4(1.0f));
        EXPECT_EQ(static_cast<GLuint>(integer(GL_VERTEX_ARRAY_BINDING)), written.vao());
        GLint source = 0;
        // Also checks the buffer behind the vertex array, since the right array could still draw
        // from the other object's buffer.
        glGetVertexArrayIndexediv(written.vao(), 0, GL_VERTEX_BINDING_BUFFER, &source);
        EXPECT_EQ(static_cast<GLuint>(source), written.vertexBuffer(0)._id);
    }
    // Every particle written so far is alive and young.
    const std::vector<glm::vec4> states = particleStates();
    ASSERT_EQ(states.size(), 6u);
    for (const glm::vec4& particle : states) {
        EXPECT_GE(particle.w, 0.0f);
        // Three steps start 2 particles each. The oldest has aged by two steps, 0.031 s, which is
        // at most 0.0125 of the shortest life.
        EXPECT_LT(particle.w, 0.1f);
    }
}

TEST_F(ParticleSystemTest, LiveCountFollowsSpawnRateAndLifetime)
{
    const Keyframe emitter = emitterAt({0.0f, 0.0f, 0.0f});
    const float dt = 1.0f / 64.0f;
    start(emitter);
    run(64, dt, emitter);
    EXPECT_EQ(liveCount(), 128u) << "one second at 128 per second";

    // Without new particles, those of that second live on until their lifetimes end.
    system().setSpawnRate(0.0);
    // 88 steps are 1.375 s. Even the oldest stays below the shortest life of 2.5 s, so none may
    // have died yet.
    run(88, dt, emitter); // the youngest is 1.38 s old, the oldest 2.36 s
    EXPECT_EQ(liveCount(), 128u);
    for (const glm::vec4& particle : particleStates()) {
        // The bounds pair the youngest age with the longest life and the oldest age with the
        // shortest, about 0.39 and 0.95, since each particle's own lifetime is random.
        EXPECT_GT(particle.w, 1.37f / longestLife);
        EXPECT_LT(particle.w, 2.37f / shortestLife);
    }
    // Another 2.25 s takes the youngest past the longest life of 3.5 s, so every slot must be
    // empty.
    run(144, dt, emitter); // the youngest is 3.63 s old
    EXPECT_EQ(liveCount(), 0u);

    // A steady stream settles at about rate * mean lifetime.
    system().setSpawnRate(128.0);
    // Five seconds exceed the longest life, so the count has settled: between 128 * 2.5 = 320 and
    // 128 * 3.5 = 448.
    run(5 * 64, dt, emitter);
    EXPECT_GT(liveCount(), static_cast<std::uint32_t>(128 * shortestLife));
    EXPECT_LT(liveCount(), static_cast<std::uint32_t>(128 * longestLife));
}

TEST_F(ParticleSystemTest, NeverHoldsMoreThanTheMaximum)
{
    const Keyframe emitter = emitterAt({0.0f, 0.0f, 0.0f});
    start(emitter);
    // Steps far longer than any lifetime: the old die and 12800 are owed each time.
    for (int step = 0; step < 3; ++step) {
        run(1, 100.0f, emitter);
        EXPECT_EQ(liveCount(), 4096u);
    }
    // Short steps spawning far faster: each step's newest particles take every slot, so
    // the particles kept are this step's, whatever the last step left.
    system().setSpawnRate(1.0e6);
    for (int step = 0; step < 3; ++step) {
        run(1, 1.0f / 64.0f, emitter);
        const std::vector<glm::vec4> states = particleStates();
        ASSERT_EQ(states.size(), 4096u);
        for (const glm::vec4& particle : states) {
            // 1000000 / 64 = 15625 particles are owed per step, more than the ring holds. A
            // survivor of the step before would have an age above 0.
            ASSERT_EQ(particle.w, 0.0f);
        }
    }
}

struct RingCase {
    std::string name;
    friend void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }
    std::uint32_t existing;
    std::uint32_t added;
    // Live particles after both steps: the sum of the other two, but no more than the 4096 slots.
    std::uint32_t live;
};

class RingOfSlots : public ParticleSystemTest, public ::testing::WithParamInterface<RingCase> {};

// New particles go to the slots after the last one started, wrapping round the ring; once
// it is full the newest take the places of the oldest.
TEST_P(RingOfSlots, StartsEveryOwedParticleAndKeepsTheNewest)
{
    const Keyframe emitter = emitterAt({0.0f, 0.0f, 0.0f});
    start(emitter);
    // At this rate n particles take n / 1024 s, which a float holds exactly, so rounding cannot
    // shift the counts by one.
    system().setSpawnRate(1024.0);
    run(1, static_cast<float>(GetParam().existing) / 1024.0f, emitter);
    ASSERT_EQ(liveCount(), GetParam().existing);
    // The longest second step is 1000 / 1024 s, well under the shortest life. Particles can
    // therefore vanish only by being overwritten, not by dying.
    run(1, static_cast<float>(GetParam().added) / 1024.0f, emitter);
    const std::vector<glm::vec4> states = particleStates();
    EXPECT_EQ(states.size(), GetParam().live);
    // An age of 0 marks those started by the second step; each of them must be there, even when
    // the ring was full.
    const auto fresh = std::count_if(states.begin(), states.end(), [](const glm::vec4& s) { return s.w == 0.0f; });
    EXPECT_EQ(static_cast<std::uint32_t>(fresh), GetParam().added);
}

// WrapsRound fills the last 6 slots and goes on with 34 at the beginning, replacing the 34 oldest:
// 4090 + 40 - 34 = 4096.
INSTANTIATE_TEST_SUITE_P(Particles, RingOfSlots,
                         ::testing::Values(RingCase{"Few", 255, 40, 295}, RingCase{"AWholeGroup", 256, 40, 296},
                                           RingCase{"UpToTheEnd", 4056, 40, 4096},
                                           RingCase{"WrapsRound", 4090, 40, 4096},
                                           RingCase{"FullRing", 4096, 1000, 4096}),
                         [](const auto& c) { return c.param.name; });

TEST_F(ParticleSystemTest, ResetEmptiesTheSystem)
{
    const Keyframe emitter = emitterAt({0.0f, 0.0f, 0.0f});
    const glm::mat4 camera = frontCamera(20.0f, 16.0f / 9.0f);
    start(emitter);
    run(16, 1.0f / 64.0f, emitter);
    ASSERT_EQ(liveCount(), 32u);
    {
        Offscreen before(160, 90);
        system().draw(camera);
        // The radius is larger than the frame, so just the count matters here.
        EXPECT_GT(litAround(Frame::read(160, 90), {80.0f, 45.0f}, 1000.0f).count, 0);
    }

    // The picture is checked before any further step, so the reset itself must empty the object
    // that draw reads.
    system().reset();
    {
        Offscreen after(160, 90);
        system().draw(camera);
        EXPECT_EQ(litAround(Frame::read(160, 90), {80.0f, 45.0f}, 1000.0f).count, 0);
    }
    EXPECT_EQ(liveCount(), 0u);
    run(1, 1.0f / 64.0f, emitter);
    // Time runs on from before the reset, yet the step brings its own 0.25 / 16 * 128 = 2
    // particles and not those owed since the beginning.
    EXPECT_EQ(liveCount(), 2u) << "only the particles of this step";
}

TEST_F(ParticleSystemTest, DrawRestoresStateButKeepsMaxBlending)
{
    // Point size and blend equation are first set to the opposite of what is expected after the
    // draw, so the checks below cannot pass on state left over from earlier.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glBlendEquation(GL_FUNC_ADD);
    system().draw(glm::mat4(1.0f));
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_PROGRAM_POINT_SIZE), GL_FALSE);
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_TRUE);
    EXPECT_EQ(integer(GL_BLEND_EQUATION_RGB), GL_MAX);
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_COLOR);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_SRC_COLOR);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);

    const GLuint render = system()._renderShader->_program;
    EXPECT_TRUE(near(vec3Uniform(render, "diffuseColor"), {0.8f, 0.8f, 1.0f}));
}

TEST_F(ParticleSystemTest, BurstLightsPixelsOnlyAroundTheEmitter)
{
    constexpr int width = 320, height = 180; // 16 pixels per world unit
    const glm::mat4 camera = frontCamera(20.0f, 16.0f / 9.0f);
    const Keyframe emitter = emitterAt({3.0f, -1.0f, 0.0f});
    // Particles start 0.3 above and in front of the emitter, so the circle is centred there; under
    // this orthographic camera the depth part does not move it.
    const glm::vec2 centre = project(camera, emitter.position + glm::vec3{0.0f, 0.3f, 0.3f}, width, height);
    start(emitter);
    run(1, 0.25f, emitter);
    {
        Offscreen target(width, height);
        system().draw(camera);
        const Frame frame = Frame::read(width, height);
        // New motes are 14 pixels wide, all at the start point.
        const LitArea area = litAround(frame, centre, 8.0f);
        EXPECT_GT(area.count, 50);
        EXPECT_EQ(area.beyondRadius, 0);
        const unsigned char* middle = frame.at(static_cast<int>(centre.x), static_cast<int>(centre.y));
        // The tint is strongest in blue, so the middle is bright in that channel and red may not
        // exceed it.
        EXPECT_GT(middle[2], 200);
        EXPECT_GE(middle[2], middle[0]);
    }

    // A second later the cloud has spread, but stays within a few units of the emitter.
    run(4, 0.25f, emitter);
    {
        Offscreen target(width, height);
        system().draw(camera);
        // Three world units at 16 pixels each, a radius of 48 pixels.
        const LitArea area = litAround(Frame::read(width, height), centre, 3.0f * 16.0f);
        EXPECT_GT(area.count, 300);
        EXPECT_EQ(area.beyondRadius, 0);
    }
}

TEST_F(ParticleSystemTest, MovingEmitterLeavesATrailBehindIt)
{
    // The show's view: about 60 world units across 1600 pixels.
    constexpr int width = 1600, height = 900;
    const glm::mat4 camera = frontCamera(61.6f, 16.0f / 9.0f);
    const float pixelsPerUnit = static_cast<float>(width) / 61.6f;
    // Walking along +x, facing the way it walks (its forward +z turned onto +x).
    const float speed = 4.0f;
    float x = -6.0f;
    start(emitterAt({x, 0.0f, 0.0f}, quarterAboutUp));
    const float dt = 1.0f / 64.0f;
    for (int step = 0; step < 128; ++step) {
        // 4 / 64 = 0.0625 units a step, so 128 steps lead from x = -6 to x = 2.
        x += speed * dt;
        run(1, dt, emitterAt({x, 0.0f, 0.0f}, quarterAboutUp));
    }
    Offscreen target(width, height);
    system().draw(camera);
    const Frame frame = Frame::read(width, height);
    // Kept for looking at; no check reads it back.
    frame.save(fs::path(::testing::TempDir()) / "particles-trail.ppm");

    // The quarter turn points the forward part of the start offset along +x, so new particles
    // appear 0.3 ahead of the emitter, at x = 2.3, about column 860.
    const float front = project(camera, {x + 0.3f, 0.0f, 0.0f}, width, height).x;
    int ahead = 0, farBehind = 0, lit = 0;
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            if (!frame.lit(px, py)) {
                continue;
            }
            ++lit;
            // Positive towards the left, where the emitter came from; columns to the right of the
            // start point give negative values.
            const float behind = (front - static_cast<float>(px)) / pixelsPerUnit;
            ahead += behind < -1.5f ? 1 : 0;
            // The emitter walked 8 units, so light more than 5 units back can only come from
            // particles it left early on.
            farBehind += behind > 5.0f ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 1000);
    EXPECT_EQ(ahead, 0) << "nothing lights up more than 1.5 units ahead of the emitter";
    EXPECT_GT(farBehind, 100) << "the trail reaches back along the path";
}

struct PathCase {
    std::string name;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
    // Its two numbers are the time of step 0 in seconds and the steps per second: step 2850 of {0,
    // 30} lies at 95 s.
    StepGrid grid;
    std::int64_t playedFrom; // the first step of the run played step by step
    std::int64_t rebuiltAt;
};

class SameStepsSameParticles : public ParticleSystemTest, public ::testing::WithParamInterface<PathCase> {};

// The particles at a step of a grid are the same whether the steps were played one by one
// from an earlier start (a capture from 95 s), or rebuilt there at once (a capture from
// 100 s, a seek), in every run: slot for slot, bit for bit.
TEST_P(SameStepsSameParticles, WhicheverWayTheStepWasReached)
{
    const PathCase& c = GetParam();
    std::vector<std::vector<glm::vec4>> played;
    std::vector<std::vector<glm::vec4>> rebuilt;
    for (int run = 0; run < 3; ++run) {
        // This first move is a jump, so it must itself bring the particles from before playedFrom.
        // In the 98 s case just 2 s are played, less than a lifetime, and older particles are
        // still alive at the end.
        system().moveTo(c.grid, c.playedFrom, circling);
        for (std::int64_t step = c.playedFrom + 1; step <= c.rebuiltAt; ++step) {
            // Moves on by exactly one step each time, the way playback does.
            system().moveTo(c.grid, step, circling);
        }
        played.push_back(slots());
        system().rebuild(c.grid, c.rebuiltAt, circling);
        // Read back before the next move, which writes into the same two objects.
        rebuilt.push_back(slots());
        // Jumping back and forth rebuilds as well.
        system().moveTo(c.grid, c.rebuiltAt - 7, circling);
        system().moveTo(c.grid, c.rebuiltAt, circling);
        rebuilt.push_back(slots());
    }
    ASSERT_GT(liveCount(), 100u) << "a comparison of empty systems would prove nothing";
    for (std::size_t k = 0; k < played.size(); ++k) {
        // Compares as a plain condition, so a mismatch reports the run and does not print
        // thousands of vectors.
        EXPECT_TRUE(played[k] == played.front()) << "played, run " << k;
    }
    for (std::size_t k = 0; k < rebuilt.size(); ++k) {
        // Every pass adds two rebuilt results, so k / 2 is the pass; all are held against the
        // first played one.
        EXPECT_TRUE(rebuilt[k] == played.front()) << "rebuilt, run " << k / 2;
    }
}

// The last case has its step 0 at 41.3 s and plays up to it from step -200, so negative step
// numbers must work too.
INSTANTIATE_TEST_SUITE_P(Particles, SameStepsSameParticles,
                         ::testing::Values(PathCase{"From95To100", {0.0, 30.0}, 2850, 3000},
                                           PathCase{"From98To100At25", {0.0, 25.0}, 2450, 2500},
                                           PathCase{"FromTheShowStart", {0.0, 30.0}, 0, 60},
                                           PathCase{"GridOfASeek", {41.3, 30.0}, -200, 0}),
                         [](const auto& c) { return c.param.name; });

TEST_F(ParticleSystemTest, RebuildAtTheShowStartIsACleanStart)
{
    system().rebuild({0.0, 30.0}, 40, circling);
    // Makes sure there is something to clear: step 40 is 1.33 s into the show.
    ASSERT_GT(liveCount(), 0u);
    system().rebuild({0.0, 30.0}, 0, circling);
    EXPECT_EQ(liveCount(), 0u);
    system().moveTo({0.0, 30.0}, 1, circling);
    // 128 / 30 = 4.27, rounded down to 4; leftovers of the earlier rebuild would raise the count.
    EXPECT_EQ(liveCount(), 4u) << "the particles of the first thirtieth of a second";
}

} // namespace
