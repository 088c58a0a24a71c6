#include "sound/sound.h"

#include "sound/soundengine.h"

#include <AL/alext.h>

#include <algorithm>

Sound::Sound(SoundEngine& engine, Decoder decoder, bool looped, bool holdsEngine)
    : _engine(&engine),
      _holdsEngine(holdsEngine),
      _decoder(std::move(decoder)),
      _looped(looped),
      _format(_decoder.channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16),
      _pcm(framesPerBuffer * static_cast<std::size_t>(_decoder.channels()))
{
    _spare.reserve(bufferCount);
    if (_holdsEngine)
        _engine->grab();
}

Sound::~Sound()
{
    {
        auto lock = _engine->lockContext();
        _engine->forget(*this);
        if (_source != 0)
            alDeleteSources(1, &_source);
        if (_buffers[0] != 0)
            alDeleteBuffers(static_cast<ALsizei>(bufferCount), _buffers.data());
    }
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
    if (_decoder.channels() == 2 && alIsExtensionPresent("AL_SOFT_direct_channels"))
        alSourcei(_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    _paused = paused;
    restartQueue();
    return true;
}

void Sound::setIsPaused(bool paused)
{
    auto lock = _engine->lockContext();
    _paused = paused;
    const ALint current = state();
    if (paused && current == AL_PLAYING)
        alSourcePause(_source);
    // A stopped source that has not finished ran dry: the worker restarts it.
    if (!paused && (current == AL_INITIAL || current == AL_PAUSED))
        alSourcePlay(_source);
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
    auto lock = _engine->lockContext();
    const std::int64_t frame = std::int64_t{milliseconds} * _decoder.sampleRate() / 1000;
    _decoder.seek(_looped ? frame % _decoder.frames() : std::min(frame, _decoder.frames()));
    _decoderAtEnd = false;
    restartQueue();
}

void Sound::stream()
{
    unqueuePlayed();
    if (state() == AL_STOPPED && !_decoderAtEnd)
        restartQueue();
    else
        queueSpareBuffers();
}

bool Sound::finished() const
{
    // Once the decoder is done everything left is queued, and a source stops only after
    // playing its whole queue.
    return !_looped && _decoderAtEnd && state() == AL_STOPPED;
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
    for (; played > 0; --played) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        _spare.push_back(buffer);
    }
}

void Sound::restartQueue()
{
    // Rewound, the source is in its initial state, where the whole queue may be detached
    // and buffers queued afterwards count as not yet played.
    alSourceRewind(_source);
    alSourcei(_source, AL_BUFFER, 0);
    _spare.assign(_buffers.begin(), _buffers.end());
    queueSpareBuffers();
    // With nothing queued (a position at the end) this goes straight to stopped: finished.
    if (!_paused)
        alSourcePlay(_source);
}

void Sound::queueSpareBuffers()
{
    while (!_spare.empty()) {
        const std::size_t frames = decode();
        if (frames == 0)
            return;
        const ALuint buffer = _spare.back();
        _spare.pop_back();
        const std::size_t bytes = frames * static_cast<std::size_t>(_decoder.channels()) * sizeof(std::int16_t);
        alBufferData(buffer, _format, _pcm.data(), static_cast<ALsizei>(bytes), _decoder.sampleRate());
        alSourceQueueBuffers(_source, 1, &buffer);
    }
}

std::size_t Sound::decode()
{
    const auto channels = static_cast<std::size_t>(_decoder.channels());
    std::size_t filled = 0;
    bool rewound = false;
    while (filled < framesPerBuffer && !_decoderAtEnd) {
        const std::size_t got = _decoder.read(std::span(_pcm).subspan(filled * channels));
        filled += got;
        if (filled == framesPerBuffer)
            break;
        // Nothing right after going back to the start: the file cannot be read, stop for good.
        if (!_looped || (got == 0 && rewound)) {
            _decoderAtEnd = true;
            break;
        }
        _decoder.seek(0);
        rewound = true;
    }
    return filled;
}
