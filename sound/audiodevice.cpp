#include "sound/audiodevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

constexpr ALCint loopbackRate = 44100;
constexpr ALCint loopbackChannels = 2;
// The most a late worker pass mixes at once: 23 ms, about two passes.
constexpr std::int64_t loopbackBacklog = 1024;

template <typename Function>
Function deviceFunction(ALCdevice* device, const char* name)
{
    return reinterpret_cast<Function>(alcGetProcAddress(device, name));
}

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Looking for a sound card on a machine without one makes ALSA and OpenAL Soft print
// complaints of their own on the console. The silent output is this layer's answer to
// that, so their messages are kept quiet; a log level the user set still wins.
void quietSystemAudioLogs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        snd_lib_error_set_handler(ignoreAlsaError);
    });
}

} // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(DeviceChoice choice)
{
    quietSystemAudioLogs();
    if (choice == DeviceChoice::None || !alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context"))
        return nullptr;
    const ThreadContext threadContext{
        deviceFunction<PFNALCSETTHREADCONTEXTPROC>(nullptr, "alcSetThreadContext"),
        deviceFunction<PFNALCGETTHREADCONTEXTPROC>(nullptr, "alcGetThreadContext"),
    };
    if (choice == DeviceChoice::Automatic) {
        if (auto device = openDefault(threadContext))
            return device;
    }
    return openLoopback(threadContext);
}

std::unique_ptr<AudioDevice> AudioDevice::openDefault(const ThreadContext& threadContext)
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr)
        return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr) {
        alcCloseDevice(device);
        return nullptr;
    }
    return std::unique_ptr<AudioDevice>(new AudioDevice(device, context, threadContext, nullptr));
}

std::unique_ptr<AudioDevice> AudioDevice::openLoopback(const ThreadContext& threadContext)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return nullptr;
    const auto openDevice = deviceFunction<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    const auto isFormatSupported
        = deviceFunction<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
    const auto renderSamples = deviceFunction<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");

    ALCdevice* device = openDevice(nullptr);
    if (device == nullptr)
        return nullptr;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 loopbackRate,
                                 0};
    ALCcontext* context = isFormatSupported(device, loopbackRate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)
                              ? alcCreateContext(device, attributes)
                              : nullptr;
    if (context == nullptr) {
        alcCloseDevice(device);
        return nullptr;
    }
    return std::unique_ptr<AudioDevice>(new AudioDevice(device, context, threadContext, renderSamples));
}

AudioDevice::AudioDevice(ALCdevice* device, ALCcontext* context, ThreadContext threadContext,
                         LPALCRENDERSAMPLESSOFT renderSamples)
    : _device(device), _context(context), _threadContext(threadContext), _renderSamples(renderSamples)
{
    if (isLoopback())
        _discarded.resize(static_cast<std::size_t>(loopbackBacklog * loopbackChannels));
}

AudioDevice::~AudioDevice()
{
    release();
    alcDestroyContext(_context);
    alcCloseDevice(_device);
}

void AudioDevice::makeCurrent() const
{
    if (_threadContext.get() != _context)
        _threadContext.set(_context);
}

void AudioDevice::release() const
{
    if (_threadContext.get() == _context)
        _threadContext.set(nullptr);
}

void AudioDevice::renderDue()
{
    if (!isLoopback())
        return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - _start;
    const auto due = static_cast<std::int64_t>(elapsed.count() * loopbackRate);
    // After a stall the missed time is skipped, not mixed in a rush: sounds then end late by
    // the stall, as on a device that missed its deadline, rather than early.
    _renderedFrames = std::max(_renderedFrames, due - loopbackBacklog);
    if (_renderedFrames < due) {
        _renderSamples(_device, _discarded.data(), static_cast<ALCsizei>(due - _renderedFrames));
        _renderedFrames = due;
    }
}
