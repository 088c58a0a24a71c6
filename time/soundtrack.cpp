#include "time/soundtrack.h"

#include "time/showtimeline.h"
#include "log/log.h"
#include "sound/decoder.h"

#include <cmath>
#include <cstdint>

namespace {

std::optional<double> lengthOf(const Held<Sound>& sound)
{
    return sound ? std::optional(sound->playLength()) : std::nullopt;
}

constexpr double SamePlaceTolerance = 0.05;

std::optional<double> fileLength(const std::string& path)
{
    std::string whyNot;
    const auto decoder = Decoder::open(path, whyNot);
    if (!decoder) {
        return std::nullopt;
    }
    return static_cast<double>(decoder->frames()) / decoder->sampleRate();
}

std::uint32_t milliseconds(double seconds)
{
    return static_cast<std::uint32_t>(std::lround(std::max(seconds, 0.0) * 1000.0));
}

} // namespace

Soundtrack::Soundtrack(DeviceChoice device, const std::string& assetRoot, bool reportNoEngine)
    : _engine(createSoundEngine(device)), _timeline(std::nullopt, std::nullopt)
{
    if (!_engine) {
        if (reportNoEngine) {
            Log::error(Log::Form::AsWritten) << NoEngineMessage;
        }
        // Unheard, the music still says how long the show is, for seeking.
        _firstLength = fileLength(assetRoot + FirstTrackFile);
        _secondLength = fileLength(assetRoot + SecondTrackFile);
    } else {
        _first.reset(_engine->play2D(assetRoot + FirstTrackFile, true, true, true));
        _second.reset(_engine->play2D(assetRoot + SecondTrackFile, false, true, true));
        _firstLength = lengthOf(_first);
        _secondLength = lengthOf(_second);
    }
    _timeline = MusicTimeline(_firstLength, _secondLength);
}

void Soundtrack::setLastKeyTime(double time)
{
    _timeline = MusicTimeline(_firstLength, _secondLength, time);
}

Sound* Soundtrack::sound(MusicTrack track) const
{
    switch (track) {
    case MusicTrack::First:
        return _first.get();
    case MusicTrack::Second:
        return _second.get();
    case MusicTrack::None:
        break;
    }
    return nullptr;
}

void Soundtrack::seek(double time)
{
    apply(_timeline.at(time), true);
}

void Soundtrack::update(double time)
{
    apply(_timeline.at(time), false);
}

void Soundtrack::apply(const MusicState& state, bool jump)
{
    // At the end the finale is left to play out its last buffer rather than cut.
    const MusicTrack track = state.track;
    const bool changed = track != _current;
    if (changed) {
        if (Sound* previous = sound(_current)) {
            previous->setIsPaused(true);
        }
        _current = track;
    }
    Sound* current = sound(_current);
    if (current == nullptr) {
        return;
    }
    if (current->getVolume() != state.volume) {
        current->setVolume(state.volume);
    }
    // A track taking over where it already waits (the finale, opened at its start) just
    // plays: moving it would throw away what is decoded ahead.
    if (jump || (changed && std::abs(current->playPosition() - state.position) >= SamePlaceTolerance)) {
        current->setPlayPosition(milliseconds(state.position));
    }
    if (changed || jump) {
        current->setIsPaused(_paused);
    }
}

void Soundtrack::setPaused(bool paused)
{
    _paused = paused;
    if (Sound* current = sound(_current)) {
        current->setIsPaused(paused);
    }
}

std::optional<double> Soundtrack::heardTime(double near) const
{
    const Sound* current = sound(_current);
    if (current == nullptr || _paused) {
        return std::nullopt;
    }
    const double position = current->playPosition();
    if (_current == MusicTrack::Second) {
        return timeline::FinaleStart + position;
    }
    const double length = current->playLength();
    return std::round((near - position) / length) * length + position;
}

bool Soundtrack::ended(double time) const
{
    return hasEngine() && _timeline.at(time).ended;
}
