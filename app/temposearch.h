#pragma once

#include "time/beatgrid.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// The beat of each named track that has no tempo in the settings, found from its sound on a
// thread of its own (a second or two a track, which the show does not wait for), said in one
// line and written into the settings file, where the author can correct it.
class TempoSearch {
public:
    struct Track {
        // The settings' section: "FirstTrack" or "SecondTrack".
        std::string section;
        // Below the asset root.
        std::string file;
    };

    TempoSearch(std::string assetRoot, std::vector<Track> tracks);
    ~TempoSearch();
    TempoSearch(const TempoSearch&) = delete;
    TempoSearch& operator=(const TempoSearch&) = delete;

    // True once, when a tempo has been written since the last call: time to read the settings.
    bool written();

    // One line for a found tempo, naming the file and where it was written.
    static std::string describe(const std::string& file, const Tempo& tempo);
    // The settings' values for a tempo, in the order they are written.
    static std::vector<std::pair<std::string, std::string>> values(const Tempo& tempo);

private:
    std::atomic<bool> _written = false;
    std::jthread _worker;
};
