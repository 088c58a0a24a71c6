#include "sound/soundengine.h"

#include "log/log.h"
#include "sound/audiodevice.h"
#include "sound/decoder.h"
#include "sound/sound.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Much shorter than the ~0.7 s of sound a source has queued, so a source never runs dry
// unless the process stalls.
constexpr std::chrono::milliseconds refillInterval{10};

} // namespace

SoundEngine* createSoundEngine(DeviceChoice choice)
{
    auto device = AudioDevice::open(choice);
    return device ? new SoundEngine(std::move(device)) : nullptr;
}

SoundEngine::SoundEngine(std::unique_ptr<AudioDevice> device)
    : _device(std::move(device)), _worker([this](std::stop_token stop) { refillUntilStopped(stop); })
{
}

SoundEngine::~SoundEngine()
{
    _worker.request_stop();
    _worker.join();
    // Tracked sounds hold references to the engine, so only untracked ones can be left.
    for (Sound* sound : std::exchange(_untracked, {}))
        sound->drop();
}

bool SoundEngine::isLoopback() const
{
    return _device->isLoopback();
}

Sound* SoundEngine::play2D(const std::string& path, bool looped, bool startPaused, bool track)
{
    std::string whyNot;
    auto decoder = Decoder::open(path, whyNot);
    if (!decoder) {
        Log::error() << "Cannot play sound file " << path << ": " << whyNot;
        return nullptr;
    }
    const bool handedOut = track || startPaused;
    auto* sound = new Sound(*this, std::move(*decoder), looped, handedOut);
    // Nobody else knows the sound yet: its first buffers are decoded before taking the lock.
    sound->decodeAhead();
    auto lock = lockContext();
    if (!sound->start(startPaused)) {
        lock.unlock();
        Log::error() << "Cannot play sound file " << path << ": no sound source is free";
        sound->drop();
        return nullptr;
    }
    _sounds.push_back(sound);
    wakeWorker();
    if (handedOut)
        return sound;
    _untracked.push_back(sound);
    return nullptr;
}

std::unique_lock<std::mutex> SoundEngine::lockContext()
{
    std::unique_lock lock(_mutex);
    _device->makeCurrent();
    return lock;
}

void SoundEngine::wakeWorker()
{
    _wakeRequested = true;
    _wake.notify_all();
}

void SoundEngine::forget(Sound& sound, std::unique_lock<std::mutex>& lock)
{
    std::erase(_sounds, &sound);
    _decoded.wait(lock,
                  [this, &sound] { return std::find(_decoding.begin(), _decoding.end(), &sound) == _decoding.end(); });
}

void SoundEngine::refillUntilStopped(std::stop_token stop)
{
    auto lock = lockContext();
    while (!stop.stop_requested()) {
        _device->renderDue();
        for (Sound* sound : _sounds)
            sound->stream();
        // Decoding takes the longest, so it runs without the lock: callers never wait for it.
        // A sound let go meanwhile waits in its destructor until its decoding is done. The
        // worker takes no references of its own: dropping the last one here could end the
        // engine on its own thread.
        _decoding = _sounds;
        auto finished = takeFinishedUntracked();
        lock.unlock();
        for (Sound* sound : _decoding)
            sound->decodeAhead();
        lock.lock();
        _decoding.clear();
        _decoded.notify_all();
        if (!finished.empty()) {
            // Dropping a sound takes the lock itself.
            lock.unlock();
            for (Sound* sound : finished)
                sound->drop();
            lock.lock();
        }
        // Woken early to stop, or to fill a sound that is waiting to be heard.
        _wake.wait_for(lock, stop, refillInterval, [this] { return std::exchange(_wakeRequested, false); });
    }
    _device->release();
}

std::vector<Sound*> SoundEngine::takeFinishedUntracked()
{
    std::vector<Sound*> finished;
    std::erase_if(_untracked, [&finished](Sound* sound) {
        if (!sound->finished())
            return false;
        finished.push_back(sound);
        return true;
    });
    return finished;
}
