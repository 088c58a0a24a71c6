#pragma once

#include "sound/decoder.h"
#include "sound/referencecounted.h"

#include <AL/al.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class SoundEngine;

// One playing file, made by SoundEngine::play2D. Reference-counted (see ReferenceCounted);
// it keeps its engine alive until it is dropped.
//
// It streams: the engine's worker decodes a little ahead of what is queued on the OpenAL
// source and queues it as buffers are played. Looping is done by the decoder going back to
// the start, so the wrap is as seamless as the file. Decoding happens outside the engine's
// lock, so a caller never waits for a decode, except when seeking.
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
    // Seconds from the start of the file of what is being heard now, as far as the output
    // has mixed it; within the file's length (a looped sound wraps).
    double playPosition() const;
    // The file's exact length in seconds.
    double playLength() const;

private:
    friend class SoundEngine;

    static constexpr std::size_t bufferCount = 4;
    static constexpr std::size_t framesPerBuffer = 8192;
    // Decoded and waiting to be queued: enough to refill every buffer at once.
    static constexpr std::size_t chunksAhead = bufferCount;

    // Frames of the file, decoded for the source.
    struct Chunk {
        std::vector<std::int16_t> pcm;
        std::int64_t startFrame = 0;
        std::size_t frames = 0;
        // The file (not looped) ends with this chunk.
        bool last = false;
    };

    // A buffer on the source's queue: which frames of the file it holds.
    struct Queued {
        std::int64_t startFrame;
        std::size_t frames;
    };

    Sound(SoundEngine& engine, Decoder decoder, bool looped, bool holdsEngine);
    ~Sound() override;

    // Called without the engine's lock: tops up the decoded chunks.
    void decodeAhead();
    // The same, with the decoder's lock held.
    void decodeWhileHeld();

    // The members below are called with the engine's context lock held.

    // Creates the OpenAL objects, queues what is decoded and plays unless paused. False when
    // OpenAL has no source left.
    bool start(bool paused);
    // Called by the engine's worker: queues decoded chunks on the played buffers.
    void stream();
    bool finished() const;
    ALint state() const;
    void unqueuePlayed();
    // Throws away whatever is queued; the worker queues from the decoder's new position.
    void clearQueue(std::int64_t position);
    bool queueDecoded();
    void playUnlessPaused();

    SoundEngine* _engine;
    bool _holdsEngine;
    bool _looped;
    ALenum _format;
    int _channels;
    int _sampleRate;
    std::int64_t _frames;

    // Guarded by the engine's context lock.
    bool _paused = false;
    float _volume = 1.0f;
    ALuint _source = 0;
    std::array<ALuint, bufferCount> _buffers{};
    std::vector<ALuint> _spare;
    std::deque<Queued> _queued;
    bool _lastQueued = false;
    // Where the sound stands while nothing is queued.
    std::int64_t _idlePosition = 0;

    // The decoder and where it stands; held while decoding and seeking.
    std::mutex _decodeMutex;
    Decoder _decoder;
    std::int64_t _decodePosition = 0;
    bool _decoderAtEnd = false;

    // Decoded chunks, handed from the decoding side to the queueing side; held only briefly.
    mutable std::mutex _readyMutex;
    std::deque<Chunk> _ready;
    // Counts seeks, so a chunk decoded from before a seek is thrown away.
    std::uint64_t _generation = 0;
};
