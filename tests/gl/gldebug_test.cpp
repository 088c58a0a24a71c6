/*
 * Checks that labels given to the wrappers reach the GL objects behind them, and that the
 * program's debug output uses such a label when it reports an error. Names are read back with
 * glGetObjectLabel, not just from the wrapper. The error test swaps the context's debug callback
 * for the program's, provokes one error inside a log capture and then puts the test callback back;
 * that order keeps the error out of the fixture's own list.
 */
#include "engine/gldebug.h"

#include "engine/basegeometry.h"
#include "engine/buffer.h"
#include "engine/rendertarget.h"
#include "engine/shader.h"
#include "engine/texture2dbl.h"

#include "support/glcontext.h"
#include "support/logcapture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using GLDebugTest = GLTest;

// GL reports the length without the terminating zero, so an object without a label gives an empty
// string. Labels of 256 characters or more would be cut to 255.
std::string labelOf(GLenum identifier, GLuint name)
{
    std::array<char, 256> text{};
    GLsizei length = 0;
    glGetObjectLabel(identifier, name, static_cast<GLsizei>(text.size()), &length, text.data());
    return std::string(text.data(), static_cast<std::size_t>(length));
}

// Asks the vertex array directly, so it does not have to be bound; 0 means no index buffer is
// attached.
GLuint elementBuffer(GLuint vao)
{
    GLint name = 0;
    glGetVertexArrayiv(vao, GL_ELEMENT_ARRAY_BUFFER_BINDING, &name);
    return static_cast<GLuint>(name);
}

TEST_F(GLDebugTest, EveryWrapperNamesItsObjectsForDebuggers)
{
    Buffer buffer(nullptr, 16, 0);
    buffer.setLabel("scene objects");
    EXPECT_EQ(labelOf(GL_BUFFER, buffer._id), "scene objects");
    EXPECT_EQ(buffer.label(), "scene objects");

    Texture2DBL texture(4, 4, TextureFormat::RGBA8, {TextureFilter::Linear, TextureWrap::Repeat}, nullptr);
    texture.setLabel("village.png");
    EXPECT_EQ(labelOf(GL_TEXTURE, texture._id), "village.png");

    const Shader program(QUILLMOOR_TEST_DATA "/shader/solid", {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    EXPECT_EQ(labelOf(GL_PROGRAM, program._program), "solid") << "named after its files";

    DrawCallInfo dci;
    dci.geometryType = GeometryType::IndexedTriangles;
    dci.drawCallType = DrawCallType::Indirect;
    dci.count = {3};
    BaseGeometry geometry(dci);
    geometry.addVertexBuffer(Buffer(nullptr, 36, 0), {3, GL_FLOAT, 0, 0}, 0);
    geometry.setLabel("scene mesh");
    // Added after setLabel(), so the geometry must remember its label and pass it on. The name
    // follows the attribute, not the position: this is buffer 1, but attribute 2.
    geometry.addVertexBuffer(Buffer(nullptr, 24, 0), {2, GL_FLOAT, 0, 0}, 2);
    EXPECT_EQ(labelOf(GL_VERTEX_ARRAY, geometry.vao()), "scene mesh");
    EXPECT_EQ(labelOf(GL_BUFFER, geometry.vertexBuffer(0)._id), "scene mesh attribute 0");
    EXPECT_EQ(labelOf(GL_BUFFER, geometry.vertexBuffer(1)._id), "scene mesh attribute 2") << "added after naming";
    EXPECT_EQ(labelOf(GL_BUFFER, geometry.indirectBuffer()->_id), "scene mesh commands");
    // The geometry type is indexed, but no index buffer was added, and naming must not attach one.
    EXPECT_EQ(elementBuffer(geometry.vao()), 0u);

    RenderTarget target(4, 4, 4);
    target.setLabel("capture target");
    GLint framebuffer = 0;
    // The name of the framebuffer being drawn to is learned by binding the target and asking GL;
    // the binding is reset straight after the query.
    target.bind();
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(labelOf(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer)), "capture target");
    EXPECT_EQ(labelOf(GL_FRAMEBUFFER, target.resolvedFramebuffer()), "capture target resolved");

    // A move takes the name along.
    const Buffer moved(std::move(buffer));
    EXPECT_EQ(moved.label(), "scene objects");
}

// The program's own debug output, in place of the test context's for one provoked error:
// writing a buffer that was made without GL_DYNAMIC_STORAGE_BIT.
TEST_F(GLDebugTest, AnErrorOnALabelledObjectIsOneLineNamingIt)
{
    // The callback and its user pointer are saved as a pair, because the test's callback needs its
    // own pointer when it is restored.
    GLDEBUGPROC testCallback = nullptr;
    void* testErrors = nullptr;
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, reinterpret_cast<void**>(&testCallback));
    glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &testErrors);

    Buffer buffer(nullptr, 16, 0);
    // The label must be set before the update fails, since the report is expected to quote it.
    buffer.setLabel("scene objects");
    const std::array<std::uint32_t, 4> data{1, 2, 3, 4};
    installDebugOutput();
    std::string output;
    std::vector<LogCapture::Message> messages;
    {
        const LogCapture log;
        buffer.update(data);
        // Has the driver finish the failed update while the capture is still in place.
        glFinish();
        // Copied out because the capture ends with this block, while the checks run after the test
        // callback is back.
        output = log.text();
        messages = log.messages();
    }
    glDebugMessageCallback(testCallback, testErrors);
    // Message filters are context state apart from the callback, so restoring the callback alone
    // would not turn notifications on again.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_TRUE);

    EXPECT_THAT(output, ::testing::StartsWith("GL error (API, error) on \"scene objects\": "));
    // One line break in total: the report may neither span lines nor appear twice.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    // Guards the access to the first message below.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, Log::Level::Error);
}

} // namespace
