#pragma once

#include "app/authoring.h"
#include "overlay/frametimer.h"
#include "overlay/overlay.h"
#include "overlay/waveform.h"
#include "script/scriptsession.h"
#include "time/musicplan.h"
#include "time/transport.h"

#include <string>

// What the overlay shows of the show each frame it is drawn: the clock, the music's end and
// marks, the script's keys, the music's waveform once worked out, the frame times and what the
// author has selected.
class OverlayFeed {
public:
    OverlayFeed(const Transport& transport, const ScriptSession& script, const Authoring& authoring,
                const MusicPlan& music, const FrameTimer& frames);

    // `waveform` is null while it is not worked out; `shaderProblem` is empty while every
    // program builds.
    OverlayState state(const Waveform* waveform, const std::string& shaderProblem) const;

private:
    const Transport& _transport;
    const ScriptSession& _script;
    const Authoring& _authoring;
    const MusicPlan& _music;
    const FrameTimer& _frames;
};
