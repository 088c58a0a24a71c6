#pragma once

#include <array>
#include <cstddef>
#include <string>

// Where a capture's time went, stage by stage. The stages run on two threads at once (the
// drawing and reading back on one, the rest on the writer's), so their shares of the capture's
// time can add up to more than the whole. Each stage is added to by one thread only, and read
// once both are done. Drawing counts until the GPU has finished the frame; reading back is
// the copy of its pixels after that.
class CaptureStages {
public:
    enum Stage : std::size_t { Drawing, ReadingBack, Converting, Encoding, Mixing, EncodingSound, Count };

    void add(Stage stage, double seconds) { _seconds[stage] += seconds; }
    double seconds(Stage stage) const { return _seconds[stage]; }

    // One line: each stage's share of `wholeSeconds`, and how long each thread waited for the
    // other (`drawingWaited` for a free picture, `writerWaited` for a picture to write).
    std::string describe(double wholeSeconds, double drawingWaited, double writerWaited) const;

private:
    std::array<double, Count> _seconds{};
};
