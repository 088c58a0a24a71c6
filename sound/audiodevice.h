#pragma once

#include "sound/devicechoice.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// One open OpenAL Soft output and its context. Where no output device opens (servers, CI),
// this is OpenAL Soft's loopback device, which mixes only when asked: `renderDue` then mixes
// as many frames as the wall clock says have passed, so playback still takes real time.
class AudioDevice {
public:
    // Null when the choice allows no output or none could be opened.
    static std::unique_ptr<AudioDevice> open(DeviceChoice choice);

    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Makes this context current for the calling thread only, so several engines can live
    // in one process; every AL call on the context must follow it.
    void makeCurrent() const;
    // Leaves the calling thread without this context (a thread's current context holds a
    // reference to it).
    void release() const;

    bool isLoopback() const { return _renderSamples != nullptr; }
    // Loopback only (a no-op otherwise): mixes the frames due by the wall clock.
    void renderDue();

private:
    struct ThreadContext {
        PFNALCSETTHREADCONTEXTPROC set = nullptr;
        PFNALCGETTHREADCONTEXTPROC get = nullptr;
    };

    AudioDevice(ALCdevice* device, ALCcontext* context, ThreadContext threadContext,
                LPALCRENDERSAMPLESSOFT renderSamples);

    static std::unique_ptr<AudioDevice> openDefault(const ThreadContext& threadContext);
    static std::unique_ptr<AudioDevice> openLoopback(const ThreadContext& threadContext);

    ALCdevice* _device;
    ALCcontext* _context;
    ThreadContext _threadContext;
    LPALCRENDERSAMPLESSOFT _renderSamples;
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
    std::int64_t _renderedFrames = 0;
    std::vector<std::int16_t> _discarded;
};
