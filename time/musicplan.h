#pragma once

#include <optional>
#include <string>

// Which music a show plays and when: its two tracks' files and the fixed moments of its
// timeline, in seconds on the show's clock. The defaults are the shipped show's.
struct MusicPlan {
    // Below the asset root; empty for a show without that track.
    std::string firstFile = "music/Creepy-doll-music.mp3";
    std::string secondFile = "music/12 Still Alive.mp3";
    // The first track fades out over [fadeStart, fadeEnd]; the second starts at finaleStart.
    float fadeStart = 226.611f;
    float fadeEnd = 230.83333f;
    float finaleStart = 231.83333f;
    // Where the show ends, when the show says so rather than its music.
    std::optional<double> end;
};
