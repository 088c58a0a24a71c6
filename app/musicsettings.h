#pragma once

#include "time/beatgrid.h"
#include "time/musicplan.h"

#include <string>

// The slowest and fastest tempo a track may have: a slower one would put beats hours apart,
// and the clock a click on the timeline snaps to the beat would be no number at all.
inline constexpr double MinimumBeatsPerMinute = 1.0;
inline constexpr double MaximumBeatsPerMinute = 1000.0;

// The "FirstTrack" and "SecondTrack" sections of the settings file's text, as read from
// `settingsPath` (which the lines name): beatsPerMinute,
// beatsPerBar (4 when missing) and firstBeat (0 when missing). A track without a
// beatsPerMinute has no tempo. A value that is not usable is reported on one line naming it,
// its value and what is used instead: a beatsPerMinute that is not a number from 1 to 1000
// gives the track no tempo; a beatsPerBar that is not a whole number from 1 to 64 is 4, a
// firstBeat that is not a number within an hour of the file's start is 0.
MusicTempos musicTemposIn(const std::string& text, const std::string& settingsPath);

// Which files are the music and the show's timeline: `file` in "FirstTrack" and "SecondTrack"
// (below the asset root; empty for none), and fadeStart, fadeEnd, finaleStart and end in
// "Timeline". What is missing is the shipped show's; a time that is not a number from 0 on, a
// fade or finale out of order, or an end that is not after 0 is reported on one line and the
// shipped value (no end) is used.
MusicPlan musicPlanIn(const std::string& text, const std::string& settingsPath);

// Whether `section` of the settings gives a beatsPerMinute at all, usable or not: a track
// without one has its beat looked for.
bool namesTempoIn(const std::string& settingsText, const std::string& section);
