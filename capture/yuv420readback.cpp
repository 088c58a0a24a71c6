/*
 * Converts a target's frame to 4:2:0 planes in a compute pass that writes into a buffer of the
 * ring, to be collected later. The constructor hands the layout to the program and makes an
 * integer view of the target's texture; each start() binds that view and the ring's next buffer,
 * dispatches, and then tells the ring.
 */
#include "capture/yuv420readback.h"

#include "assets/shader/yuv420constants.h"

#include "engine/assetroot.h"
#include "engine/gldebug.h"
#include "engine/rendertarget.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

// Rounds up twice, pixels to blocks and blocks to groups, so that a partly covered edge still gets
// a group.
GLuint groups(std::size_t pixels, GLuint perBlock)
{
    const auto blocks = static_cast<GLuint>((pixels + perBlock - 1) / perBlock);
    return (blocks + QM_YUV_GROUP_SIDE - 1) / QM_YUV_GROUP_SIDE;
}

// The program takes strides and offsets in 32-bit words; the division is exact, as rows are padded
// to whole blocks.
GLuint words(std::size_t bytes)
{
    return static_cast<GLuint>(bytes / sizeof(std::uint32_t));
}

// A target that reports 0 samples still gets SAMPLES 1.
std::string samplesDefine(const RenderTarget& target)
{
    return "#define SAMPLES " + std::to_string(std::max(target.samples(), 1)) + "\n";
}

} // namespace

Yuv420Readback::Yuv420Readback(const RenderTarget& target, std::size_t depth)
    : _layout(target.width(), target.height()),
      _ring(_layout.bytes, depth),
      _program(std::unordered_map<GLenum, std::string>{{GL_COMPUTE_SHADER, assetRoot + "shader/yuv420.comp"}},
               samplesDefine(target))
{
    _program.setLabel("yuv420");
    _program.setUniform("width", static_cast<GLuint>(_layout.width));
    _program.setUniform("height", static_cast<GLuint>(_layout.height));
    _program.setUniform("lumaStride", words(_layout.lumaStride));
    _program.setUniform("chromaStride", words(_layout.chromaStride));
    _program.setUniform("uAt", words(_layout.uAt));
    _program.setUniform("vAt", words(_layout.vAt));
    glGenTextures(1, &_words);
    // glTextureView needs a name that was generated but never bound, and a drawn texture with
    // immutable storage.
    glTextureView(_words, target.samples() > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, target.drawnTexture(),
                  GL_R32UI, 0, 1, 0, 1);
    labelObject(GL_TEXTURE, _words, "yuv420 frame words");
}

Yuv420Readback::~Yuv420Readback()
{
    glDeleteTextures(1, &_words);
}

void Yuv420Readback::start()
{
    glUseProgram(_program._program);
    glBindImageTexture(0, _words, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32UI);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, _ring.next());
    glDispatchCompute(groups(_layout.lumaStride, QM_YUV_BLOCK_WIDTH),
                      groups(static_cast<std::size_t>(_layout.height), QM_YUV_BLOCK_HEIGHT), 1);
    // The planes are read back with glGetBufferSubData once the fence has passed.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glUseProgram(0);
    _ring.started();
}
