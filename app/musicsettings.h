#pragma once

#include "time/beatgrid.h"

#include <string>

// The "FirstTrack" and "SecondTrack" sections of the settings file: beatsPerMinute,
// beatsPerBar (4 when missing) and firstBeat (0 when missing). A track without a
// beatsPerMinute has no tempo; values that are not usable (a tempo that is not a positive
// number, fewer than one or more than 64 beats a bar, a first beat more than an hour from the
// file's start) are reported on one line and give the track none.
MusicTempos readMusicTempos(const std::string& settingsPath);
