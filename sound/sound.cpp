/*
 * Streams one file to an OpenAL source in two stages that meet in _ready. Decoding, under the
 * decoder's lock, fills chunks of up to 8192 frames; stream, under the engine's context lock,
 * takes played buffers back and refills them from those chunks. _queued mirrors the source's queue
 * in order, so that mixer offsets can be turned into places in the file. start must succeed before
 * the sound can play.
 */
#include "sound/sound.h"

#include "sound/soundengine.h"

#include <AL/alext.h>

#include <algorithm>

Sound::Sound(SoundEngine& engine, Decoder decoder, bool looped, bool holdsEngine)
    : _engine(&engine),
      _holdsEngine(holdsEngine),
      _looped(looped),
      _format(decoder.channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16),
      _channels(decoder.channels()),
      _sampleRate(decoder.sampleRate()),
      _frames(decoder.frames()),
      _decoder(std::move(decoder))
{
    _spare.reserve(bufferCount);
    if (_holdsEngine)
        _engine->grab();
}

Sound::~Sound()
{
    {
        auto lock = _engine->lockContext();
        _engine->forget(*this, lock);
        // The source goes first, since OpenAL refuses to delete a buffer still queued on one.
        // Either name may be zero when start failed or was not called.
        if (_source != 0)
            alDeleteSources(1, &_source);
        if (_buffers[0] != 0)
            alDeleteBuffers(static_cast<ALsizei>(bufferCount), _buffers.data());
    }
    // Outside the lock's scope: this may be the engine's last reference, and the lock belongs to
    // the engine.
    if (_holdsEngine)
        _engine->drop();
}

bool Sound::start(bool paused)
{
    alGetError();
    alGenBuffers(static_cast<ALsizei>(bufferCount), _buffers.data());
    if (alGetError() != AL_NO_ERROR) {
        _buffers = {};
        return false;
    }
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR) {
        _source = 0;
        return false;
    }
    // Pinned to the listener: heard the same wherever the listener goes.
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(_source, AL_ROLLOFF_FACTOR, 0.0f);
    if (_channels == 2 && alIsExtensionPresent("AL_SOFT_direct_channels"))
        alSourcei(_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    _paused = paused;
    _spare.assign(_buffers.begin(), _buffers.end());
    stream();
    return true;
}

void Sound::setIsPaused(bool paused)
{
    auto lock = _engine->lockContext();
    _paused = paused;
    if (paused && state() == AL_PLAYING)
        alSourcePause(_source);
    if (!paused)
        playUnlessPaused();
}

bool Sound::getIsPaused() const
{
    auto lock = _engine->lockContext();
    return _paused;
}

void Sound::setVolume(float volume)
{
    auto lock = _engine->lockContext();
    // max first: a NaN volume becomes 0.
    _volume = std::min(std::max(0.0f, volume), 1.0f);
    alSourcef(_source, AL_GAIN, _volume);
}

float Sound::getVolume() const
{
    auto lock = _engine->lockContext();
    return _volume;
}

bool Sound::isFinished() const
{
    auto lock = _engine->lockContext();
    return finished();
}

void Sound::setPlayPosition(std::uint32_t milliseconds)
{
    // Widened before multiplying: 60000 ms at 44100 Hz gives 2646000000, too large for 32 signed
    // bits, before the division brings it to frame 2646000.
    const std::int64_t frame = std::int64_t{milliseconds} * _sampleRate / 1000;
    // With 441000 frames, frame 529200 wraps to 88200 when looped and otherwise stops at 441000,
    // where the next decode yields an empty last chunk. Decoder::open turned away empty files, so
    // the remainder has a divisor above zero.
    const std::int64_t target = _looped ? frame % _frames : std::min(frame, _frames);
    // Lock order everywhere: decoder, engine, decoded chunks.
    std::lock_guard decodeLock(_decodeMutex);
    _decoder.seek(target);
    _decodePosition = target;
    // Without this a sound decoded to its end would get no more chunks.
    _decoderAtEnd = false;
    {
        std::lock_guard readyLock(_readyMutex);
        _ready.clear();
    }
    // Decoded here rather than left to the worker, so the new place is heard at the next mix
    // however busy the machine is.
    decodeWhileHeld();
    auto lock = _engine->lockContext();
    clearQueue(target);
    stream();
}

double Sound::playPosition() const
{
    auto lock = _engine->lockContext();
    std::int64_t frame = _idlePosition;
    if (!_queued.empty()) {
        // A stopped source reports offset 0 though its whole queue was played, so the end of the
        // last buffer is used instead.
        if (state() == AL_STOPPED) {
            frame = _queued.back().startFrame + static_cast<std::int64_t>(_queued.back().frames);
        } else {
            ALint offset = 0;
            alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
            // The offset counts from the head of the queue. At 10000, with a first buffer of 8192
            // frames, 1808 remain for the second; if that starts at frame 24576, the answer is
            // 26384.
            auto remaining = static_cast<std::size_t>(std::max(offset, 0));
            auto buffer = _queued.begin();
            while (std::next(buffer) != _queued.end() && remaining >= buffer->frames) {
                remaining -= buffer->frames;
                ++buffer;
            }
            frame = buffer->startFrame + static_cast<std::int64_t>(std::min(remaining, buffer->frames));
        }
    }
    // A looped chunk can run over the wrap: in a file of 10000 frames, 5000 frames into a chunk
    // from 8192 gives 13192, which is frame 3192.
    frame = _looped ? frame % _frames : std::min(frame, _frames);
    return static_cast<double>(frame) / _sampleRate;
}

double Sound::playLength() const
{
    return static_cast<double>(_frames) / _sampleRate;
}

void Sound::decodeAhead()
{
    std::lock_guard decodeLock(_decodeMutex);
    decodeWhileHeld();
}

void Sound::decodeWhileHeld()
{
    while (!_decoderAtEnd) {
        {
            std::lock_guard readyLock(_readyMutex);
            if (_ready.size() >= chunksAhead)
                return;
        }
        Chunk chunk;
        chunk.pcm.resize(framesPerBuffer * static_cast<std::size_t>(_channels));
        chunk.startFrame = _decodePosition;
        // One empty read is no failure: a looped file of exactly 8192 frames fills the first
        // chunk, and the next chunk's first read gives 0 before going back to the start.
        bool rewound = false;
        while (chunk.frames < framesPerBuffer && !_decoderAtEnd) {
            const std::size_t got
                = _decoder.read(std::span(chunk.pcm).subspan(chunk.frames * static_cast<std::size_t>(_channels)));
            chunk.frames += got;
            _decodePosition += static_cast<std::int64_t>(got);
            if (chunk.frames == framesPerBuffer)
                break;
            // Nothing right after going back to the start: the file cannot be read, stop for good.
            if (!_looped || (got == 0 && rewound)) {
                _decoderAtEnd = true;
                break;
            }
            _decoder.seek(0);
            _decodePosition = 0;
            rewound = true;
        }
        // May mark a chunk without frames, which is still passed on because it carries the end.
        chunk.last = _decoderAtEnd;
        std::lock_guard readyLock(_readyMutex);
        _ready.push_back(std::move(chunk));
    }
}

void Sound::stream()
{
    // Played buffers must leave first: a stopped source starts again from the head of its queue
    // and would repeat them.
    unqueuePlayed();
    if (queueDecoded())
        playUnlessPaused();
}

bool Sound::finished() const
{
    // A source stops only after playing its whole queue, and the last chunk is queued only
    // once everything before it is.
    return !_looped && _lastQueued && (_queued.empty() || state() == AL_STOPPED);
}

ALint Sound::state() const
{
    ALint current = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &current);
    return current;
}

void Sound::unqueuePlayed()
{
    ALint played = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &played);
    for (; played > 0 && !_queued.empty(); --played) {
        ALuint buffer = 0;
        // OpenAL gives buffers back oldest first, matching the front of _queued.
        alSourceUnqueueBuffers(_source, 1, &buffer);
        _spare.push_back(buffer);
        _idlePosition = _queued.front().startFrame + static_cast<std::int64_t>(_queued.front().frames);
        _queued.pop_front();
    }
}

void Sound::clearQueue(std::int64_t position)
{
    // Rewound, the source is in its initial state, where the whole queue may be detached
    // and buffers queued afterwards count as not yet played.
    alSourceRewind(_source);
    alSourcei(_source, AL_BUFFER, 0);
    _spare.assign(_buffers.begin(), _buffers.end());
    _queued.clear();
    _lastQueued = false;
    _idlePosition = position;
}

bool Sound::queueDecoded()
{
    bool queued = false;
    std::lock_guard readyLock(_readyMutex);
    while (!_spare.empty() && !_ready.empty() && !_lastQueued) {
        Chunk& chunk = _ready.front();
        _lastQueued = chunk.last;
        if (chunk.frames > 0) {
            const ALuint buffer = _spare.back();
            _spare.pop_back();
            const std::size_t bytes = chunk.frames * static_cast<std::size_t>(_channels) * sizeof(std::int16_t);
            // The samples are copied here, so the chunk can be popped afterwards; a full stereo
            // chunk is 32768 bytes.
            alBufferData(buffer, _format, chunk.pcm.data(), static_cast<ALsizei>(bytes), _sampleRate);
            alSourceQueueBuffers(_source, 1, &buffer);
            _queued.push_back({chunk.startFrame, chunk.frames});
            queued = true;
        }
        _ready.pop_front();
    }
    return queued;
}

// Leaves a playing source alone, since alSourcePlay would restart its queue from the head.
void Sound::playUnlessPaused()
{
    // A source that ran dry has stopped; once more is queued it plays on.
    if (!_paused && !_queued.empty() && state() != AL_PLAYING)
        alSourcePlay(_source);
}
