#pragma once

#include "app/showsettings.h"
#include "app/temposearch.h"
#include "time/beatgrid.h"
#include "time/musictimeline.h"
#include "time/transport.h"

#include <cstdint>
#include <memory>

// The show's settings as the transport and the beat grid follow them: each reading of the
// settings file reaches the transport once (its speed, its time offset and whether the clock
// follows the music), its tempos make the beat grid, and the beat of a track it gives no tempo
// is looked for while the show plays.
class SettingsFollower {
public:
    explicit SettingsFollower(ShowSettings settings);

    // The script session's settings (its SettingsSource): the start-up reading for its first
    // load, the file read again for each load after.
    AnimationSettings read();
    // Once for each script followed: a reading not yet followed reaches the transport. A time
    // offset at or past the end of the show is one line, and the show starts at 0.
    void follow(Transport& transport);
    // The grid of `music`'s beats with the latest reading's tempos.
    BeatGrid beats(const MusicTimeline& music) const { return BeatGrid(music, _settings.tempos()); }
    // Looks for the beat of each track of `music` whose section names no tempo, off the
    // frame's thread, and writes what it finds into the settings file.
    void searchTempos(const MusicTimeline& music);
    // True, once, when the search has written a tempo: the tempos are read again then, and
    // the beat grid is to be made again.
    bool tempoFound();

    const ShowSettings& settings() const { return _settings; }

private:
    ShowSettings _settings;
    bool _startUpTaken = false;
    // The reading the transport holds the values of; none at first.
    std::uint64_t _followed = 0;
    std::unique_ptr<TempoSearch> _tempoSearch;
};
