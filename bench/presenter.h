/*
 * Paces drawing with a ring of two GPU fences: present() closes a frame and moves to the other
 * slot, while finish() drains the GPU and empties both, so that the next frame finds nothing to
 * wait for.
 */
#pragma once

#include "engine/rendertarget.h"

#include <GL/glew.h>

#include <array>
#include <cstddef>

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
        // The slot about to be reused holds the fence from two calls back: the third call, at slot
        // 0 again, waits for the first frame.
        GLsync& oldest = _fences[_next];
        if (oldest != nullptr) {
            // The limit is in nanoseconds, so ten seconds.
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
