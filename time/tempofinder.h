#pragma once

#include "time/beatgrid.h"

#include <optional>
#include <stop_token>
#include <string>

// The beat of a piece of music found from its sound, with aubio: its tempo, its meter and
// where the first beat of its first bar falls. Meant to be corrected by the author: the meter
// is told from which beat is the loudest, so a piece without accents gets 4 beats a bar.
class TempoFinder {
public:
    // What was found in the file at `path`, or nothing with the reason in `whyNot` (a file that
    // cannot be decoded, or sound without a steady beat). Reading takes a second or two for a
    // few minutes of music; once `stop` is requested it gives up.
    static std::optional<Tempo> find(const std::string& path, std::string& whyNot, std::stop_token stop = {});
};
