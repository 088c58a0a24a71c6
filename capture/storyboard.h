#pragma once

#include "capture/storyboardoptions.h"

class Film;

// Draws a film every few seconds, through the same path as a capture (the very frames a
// capture has at those times), and lays the pictures out on one sheet, each labelled with
// its time, written as a PNG file: the pacing of the whole film at a glance.
class Storyboard {
public:
    // Pictures of `width` × `height` drawn with `samples` per pixel.
    Storyboard(StoryboardOptions options, int width, int height, int samples);

    // Makes sure the file can be written before anything is drawn; false, with one line,
    // when it cannot. A file already there is left as it is until the sheet replaces it.
    bool open();

    // Draws `film` on the current GL context and writes the sheet. The process's exit code:
    // 0 when the file is written, 1 when it could not be (one line says why, and no file is
    // left).
    int run(Film& film);

private:
    StoryboardOptions _options;
    int _width;
    int _height;
    int _samples;
};
