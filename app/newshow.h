#pragma once

#include <string>
#include <vector>

// A starter show made in a new folder: a ground, an object named Camera, a script whose camera
// frames the ground from the first frame to the last, the music copied in with the beat found
// for each track, and settings naming the music and the show's length (the music's, or 30 s
// without music). One track plays once; a second follows it as the finale.
class NewShow {
public:
    static constexpr double SilentLength = 30.0;

    // Builds the show in a folder beside `folder` and renames it into place at the end, so a
    // refusal leaves nothing behind: a folder that exists and is not empty, a parent that cannot
    // be written, a music file that cannot be decoded, more than two tracks. Each is one line.
    // Says what it wrote and how to open it. True when the show was made.
    static bool make(const std::string& folder, const std::vector<std::string>& music);
};
