#pragma once

#include "sound/devicechoice.h"
#include "sound/referencecounted.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class AudioDevice;
class Sound;

// Plays sound files on one output, streaming them from disk. Made by `createSoundEngine`;
// reference-counted (see ReferenceCounted): every sound handed out keeps its engine alive,
// and the engine shuts its output down when the last reference is dropped.
//
// Calls may come from any thread. A worker thread of the engine refills the sounds' queued
// buffers every few milliseconds; it and the callers make every OpenAL call under one lock.
class SoundEngine : public ReferenceCounted {
public:
    // Starts playing the file at `path` in 2D (no position, no distance).
    // - `looped`: plays over and over without a gap, and never finishes.
    // - `startPaused`: nothing is heard until `setIsPaused(false)`.
    // - `track`: hands out the sound, holding one reference for the caller. An untracked
    //   sound belongs to the engine, which lets it go when it finishes (or shuts down), and
    //   null is returned; a sound started paused is always handed out, or none could resume it.
    // Null too when the file cannot be played; one line on standard output says why.
    Sound* play2D(const std::string& path, bool looped = false, bool startPaused = false, bool track = false);

    // True when the engine plays silently in real time because no output device opened.
    bool isLoopback() const;

private:
    friend SoundEngine* createSoundEngine(DeviceChoice choice);
    friend class Sound;

    explicit SoundEngine(std::unique_ptr<AudioDevice> device);
    ~SoundEngine() override;

    // Every OpenAL call on this engine's context is made while holding this.
    std::unique_lock<std::mutex> lockContext();
    // Takes the sound off the worker's list, waiting (with `lock` released) while the worker
    // is decoding for it.
    void forget(Sound& sound, std::unique_lock<std::mutex>& lock);
    // Has the worker fill queues at once rather than on its next round; called with the lock.
    void wakeWorker();
    void refillUntilStopped(std::stop_token stop);
    std::vector<Sound*> takeFinishedUntracked();

    std::unique_ptr<AudioDevice> _device;
    std::mutex _mutex;
    std::condition_variable_any _wake;
    bool _wakeRequested = false;
    std::vector<Sound*> _sounds;
    // The sounds the worker is decoding for, without the lock.
    std::vector<Sound*> _decoding;
    std::condition_variable_any _decoded;
    // The engine's own references: sounds nobody tracks.
    std::vector<Sound*> _untracked;
    // Last, so that it starts after everything it uses exists.
    std::jthread _worker;
};

// Null when the choice allows no output or neither a device nor the silent fallback can start.
SoundEngine* createSoundEngine(DeviceChoice choice = DeviceChoice::Automatic);
