#pragma once

#include "overlay/frametimes.h"

#include <cstdint>
#include <span>
#include <vector>

// RGBA8 with red in the lowest byte, as the overlay's textures and Dear ImGui store colours.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255)
{
    return r | g << 8 | b << 16 | a << 24;
}

namespace overlaycolour {
constexpr std::uint32_t Wave = rgba(90, 130, 190);
constexpr std::uint32_t CameraKey = rgba(250, 220, 60);
constexpr std::uint32_t CharacterKey = rgba(90, 220, 110);
constexpr std::uint32_t ClipStart = rgba(80, 210, 230);
constexpr std::uint32_t GraphBackground = rgba(30, 42, 62);
constexpr std::uint32_t GraphLine = rgba(200, 200, 200);
} // namespace overlaycolour

// Pixels drawn on the CPU, the top row first; outside what is drawn they are transparent.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // Makes the picture `width` x `height` and wholly transparent.
    void reset(int newWidth, int newHeight);
    // Fills the pixels from (x0, y0) up to but not including (x1, y1), clipped to the picture.
    void fill(int x0, int y0, int x1, int y1, std::uint32_t colour);
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// What the timeline shows that changes only when the script is loaded or the music's peaks
// are worked out, drawn once into a picture rather than as shapes in every frame.
struct TimelineMarks {
    double end = 1.0;
    // Peaks of the music, one per `waveformBucket` seconds from time 0.
    std::span<const float> waveform;
    double waveformBucket = 1.0;
    std::span<const float> cameraKeys;
    std::span<const float> characterKeys;
    std::span<const float> clipStarts;
};

// What a timeline picture was last drawn from, to tell when it must be drawn again. The keys
// are not compared: a script put in place is told with `scriptChanged`.
class DrawnMarks {
public:
    bool changedBy(const TimelineMarks& marks, int width, int height) const;
    void remember(const TimelineMarks& marks, int width, int height);
    void scriptChanged() { _drawn = false; }

private:
    bool _drawn = false;
    int _width = 0;
    int _height = 0;
    double _end = 0.0;
    double _waveformBucket = 0.0;
    // The peaks are worked out once and then never change: where they are and how many is enough.
    const float* _waveform = nullptr;
    std::size_t _waveformSize = 0;
};

// Height in pixels of the two rows of keys along the bottom of the timeline.
constexpr int KeyRows = 20;

// How far along a show `end` seconds long `time` lies, from 0 to 1.
double timelineShare(double time, double end);
// The column of a `width`-pixel timeline where `time` lies in a show `end` seconds long.
int timelineColumn(double time, double end, int width);

// The waveform above, the camera's keys and then the character's keys and clip starts in the
// rows below, each key a mark two pixels wide centred on its column.
void drawTimeline(Picture& picture, const TimelineMarks& marks, int width, int height);

// The three frame-time graphs side by side (whole frame, update, render), each `graphWidth`
// pixels wide with `gap` between them; each graph is scaled to its own highest value.
void drawFrameGraphs(Picture& picture, const FrameTimes& frames, int graphWidth, int height, int gap);
