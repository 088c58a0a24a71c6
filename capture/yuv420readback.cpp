#include "capture/yuv420readback.h"

#include "engine/assetroot.h"

#include <string>
#include <unordered_map>

namespace {

// Each invocation converts a block of 8 x 2 pixels; a workgroup is 8 x 8 blocks.
constexpr GLuint BlockWidth = 8;
constexpr GLuint BlockHeight = 2;
constexpr GLuint GroupSide = 8;

GLuint groups(std::size_t pixels, GLuint perBlock)
{
    const auto blocks = static_cast<GLuint>((pixels + perBlock - 1) / perBlock);
    return (blocks + GroupSide - 1) / GroupSide;
}

GLuint words(std::size_t bytes)
{
    return static_cast<GLuint>(bytes / sizeof(std::uint32_t));
}

} // namespace

Yuv420Readback::Yuv420Readback(int width, int height, std::size_t depth)
    : _layout(width, height),
      _ring(_layout.bytes, depth),
      _program(std::unordered_map<GLenum, std::string>{{GL_COMPUTE_SHADER, assetRoot + "shader/yuv420.comp"}})
{
    _program.setLabel("yuv420");
    _program.setUniform("width", static_cast<GLuint>(width));
    _program.setUniform("height", static_cast<GLuint>(height));
    _program.setUniform("lumaStride", words(_layout.lumaStride));
    _program.setUniform("chromaStride", words(_layout.chromaStride));
    _program.setUniform("uAt", words(_layout.uAt));
    _program.setUniform("vAt", words(_layout.vAt));
}

void Yuv420Readback::start(GLuint picture)
{
    glUseProgram(_program._program);
    glBindImageTexture(0, picture, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, _ring.next());
    glDispatchCompute(groups(_layout.lumaStride, BlockWidth),
                      groups(static_cast<std::size_t>(_layout.height), BlockHeight), 1);
    // The planes are read back with glGetBufferSubData once the fence has passed.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glUseProgram(0);
    _ring.started();
}
