/*
 * Plays the two tracks on the sound engine in step with the timeline. The constructor opens both,
 * or without an engine only measures their files, and builds the timeline from the lengths.
 * update() and seek() look up the state for a time and pass it to apply(), which switches tracks,
 * moves the current one and sets its volume. _current and _paused carry over between calls: the
 * first tells apply() whether the track changed, the second whether a track taking over may sound.
 */
#include "time/soundtrack.h"

#include "log/log.h"
#include "sound/decoder.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace {

std::optional<double> lengthOf(const Held<Sound>& sound)
{
    return sound ? std::optional(sound->playLength()) : std::nullopt;
}

constexpr double SamePlaceTolerance = 0.05;

// Nothing for a track the plan does not name.
std::optional<double> fileLength(const std::string& assetRoot, const std::string& file)
{
    if (file.empty()) {
        return std::nullopt;
    }
    std::string whyNot;
    const auto decoder = Decoder::open(assetRoot + file, whyNot);
    if (!decoder) {
        return std::nullopt;
    }
    return static_cast<double>(decoder->frames()) / decoder->sampleRate();
}

Sound* open(SoundEngine& engine, const std::string& assetRoot, const std::string& file, bool loop)
{
    return file.empty() ? nullptr : engine.play2D(assetRoot + file, loop, true, true);
}

std::uint32_t milliseconds(double seconds)
{
    // Negative seconds are raised to 0 first, since the result is unsigned; 1.2346 becomes 1235.
    return static_cast<std::uint32_t>(std::lround(std::max(seconds, 0.0) * 1000.0));
}

} // namespace

Soundtrack::Soundtrack(DeviceChoice device, const std::string& assetRoot, MusicPlan plan, bool reportNoEngine)
    : _engine(createSoundEngine(device)), _plan(std::move(plan)), _timeline(std::nullopt, std::nullopt, 0.0, _plan)
{
    if (!_engine) {
        if (reportNoEngine) {
            Log::error(Log::Form::AsWritten) << NoEngineMessage;
        }
        // Unheard, the music still says how long the show is, for seeking.
        _firstLength = fileLength(assetRoot, _plan.firstFile);
        _secondLength = fileLength(assetRoot, _plan.secondFile);
    } else {
        _first.reset(open(*_engine, assetRoot, _plan.firstFile, true));
        _second.reset(open(*_engine, assetRoot, _plan.secondFile, false));
        _firstLength = lengthOf(_first);
        _secondLength = lengthOf(_second);
    }
    // The 0 counts as a script that names no time, until setLastKeyTime() rebuilds the timeline
    // from the same lengths.
    _timeline = MusicTimeline(_firstLength, _secondLength, 0.0, _plan);
}

void Soundtrack::setLastKeyTime(double time)
{
    _timeline = MusicTimeline(_firstLength, _secondLength, time, _plan);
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
        // The outgoing track is paused before _current moves on, as sound(_current) would then
        // find the new one.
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
    // A track that merely plays on is left alone; one that takes over or was moved gets the pause
    // state, so seeking while paused stays silent.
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
        return _plan.finaleStart + position;
    }
    const double length = current->playLength();
    // The file position starts over with each loop, so the number of whole loops that lands
    // closest to near is added. With length 100, near 199 and position 3, round(1.96) gives 2
    // loops and the answer 203, although near is still in the loop before.
    return std::round((near - position) / length) * length + position;
}

bool Soundtrack::ended(double time) const
{
    return hasEngine() && _timeline.at(time).ended;
}
