#include "app/settingsfollower.h"

#include "engine/assetroot.h"
#include "log/log.h"

#include <utility>
#include <vector>

SettingsFollower::SettingsFollower(ShowSettings settings) : _settings(std::move(settings)) {}

AnimationSettings SettingsFollower::read()
{
    if (std::exchange(_startUpTaken, true)) {
        _settings.readAgain();
    }
    return _settings.animation();
}

void SettingsFollower::follow(Transport& transport)
{
    // The show's own edits leave the settings file as it was: what follows from it stands, and
    // a bad value is not said again.
    if (_settings.reading() == _followed) {
        return;
    }
    _followed = _settings.reading();
    const AnimationSettings& animation = _settings.animation();
    // A show that starts past its end would be over before its first frame.
    float offset = animation.timeOffset;
    const double end = transport.timeline().end();
    if (offset >= end) {
        Log::error() << "timeOffset = " << offset << " in " << _settings.path() << " is past the end of the show ("
                     << end << " s); using 0.";
        offset = 0.0f;
    }
    transport.applySettings(animation.speed, offset, animation.followMusic);
}

void SettingsFollower::searchTempos(const MusicTimeline& music)
{
    const MusicPlan& plan = _settings.music();
    std::vector<TempoSearch::Track> tracks;
    if (music.firstLength() && !_settings.namesTempo("FirstTrack")) {
        tracks.push_back({"FirstTrack", plan.firstFile});
    }
    if (music.secondLength() && !_settings.namesTempo("SecondTrack")) {
        tracks.push_back({"SecondTrack", plan.secondFile});
    }
    if (!tracks.empty()) {
        _tempoSearch = std::make_unique<TempoSearch>(assetRoot(), std::move(tracks));
    }
}

bool SettingsFollower::tempoFound()
{
    if (!_tempoSearch || !_tempoSearch->written()) {
        return false;
    }
    _settings.readTempos();
    return true;
}
