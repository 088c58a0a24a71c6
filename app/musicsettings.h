#pragma once

#include "time/beatgrid.h"
#include "time/musicplan.h"

#include <string>

// The "FirstTrack" and "SecondTrack" sections of the settings file: beatsPerMinute,
// beatsPerBar (4 when missing) and firstBeat (0 when missing). A track without a
// beatsPerMinute has no tempo; values that are not usable (a tempo that is not a positive
// number, fewer than one or more than 64 beats a bar, a first beat more than an hour from the
// file's start) are reported on one line and give the track none.
MusicTempos readMusicTempos(const std::string& settingsPath);

// Which files are the music and the show's timeline: `file` in "FirstTrack" and "SecondTrack"
// (below the asset root; empty for none), and fadeStart, fadeEnd, finaleStart and end in
// "Timeline". What is missing is the shipped show's; a time that is not a number from 0 on, a
// fade or finale out of order, or an end that is not after 0 is reported on one line and the
// shipped value (no end) is used.
MusicPlan readMusicPlan(const std::string& settingsPath);

// Whether `section` of the settings gives a beatsPerMinute at all, usable or not: a track
// without one has its beat looked for.
bool namesTempo(const std::string& settingsPath, const std::string& section);
