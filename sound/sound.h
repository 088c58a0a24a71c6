#pragma once

#include "sound/decoder.h"
#include "sound/referencecounted.h"

#include <AL/al.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class SoundEngine;

// One playing file, made by SoundEngine::play2D. Reference-counted (see ReferenceCounted);
// it keeps its engine alive until it is dropped.
//
// It streams: the engine's worker keeps a few buffers queued on the OpenAL source, decoding
// as they are played. Looping is done by the decoder going back to the start, so the wrap
// is as seamless as the file.
class Sound : public ReferenceCounted {
public:
    void setIsPaused(bool paused);
    bool getIsPaused() const;
    // Clamped to 0..1; takes effect within one mix update (a few hundredths of a second).
    void setVolume(float volume);
    // The volume last set, 1 for a new sound.
    float getVolume() const;
    // True once a sound that is not looped has played to its end; never for a looped one.
    bool isFinished() const;
    // Jumps to `milliseconds` from the start (wrapped for a looped sound) and plays on from
    // there unless paused; this also restarts a finished sound.
    void setPlayPosition(std::uint32_t milliseconds);

private:
    friend class SoundEngine;

    static constexpr std::size_t bufferCount = 4;
    static constexpr std::size_t framesPerBuffer = 8192;

    Sound(SoundEngine& engine, Decoder decoder, bool looped, bool holdsEngine);
    ~Sound() override;

    // The members below are called with the engine's context lock held.

    // Creates the OpenAL objects and begins playing (or stays paused); false when OpenAL
    // has no source left.
    bool start(bool paused);
    // Called by the engine's worker: refills the played buffers.
    void stream();
    bool finished() const;
    ALint state() const;
    void unqueuePlayed();
    // Throws away whatever is queued, queues from the decoder's position and plays unless
    // paused.
    void restartQueue();
    void queueSpareBuffers();
    std::size_t decode();

    SoundEngine* _engine;
    bool _holdsEngine;
    Decoder _decoder;
    bool _looped;
    bool _paused = false;
    bool _decoderAtEnd = false;
    float _volume = 1.0f;
    ALenum _format;
    ALuint _source = 0;
    std::array<ALuint, bufferCount> _buffers{};
    std::vector<ALuint> _spare;
    std::vector<std::int16_t> _pcm;
};
