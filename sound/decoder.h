#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// A sound file read as interleaved 16-bit frames, from any format libsndfile knows
// (MP3 included, decoded gaplessly).
class Decoder {
public:
    // Empty, with the reason in `whyNot`, when the file cannot be read, holds no frames
    // or has more than two channels.
    static std::optional<Decoder> open(const std::string& path, std::string& whyNot);

    int channels() const { return _info.channels; }
    int sampleRate() const { return _info.samplerate; }
    std::int64_t frames() const { return _info.frames; }

    // Fills whole frames of `samples` from the current position and returns how many;
    // fewer than fit means the end of the file was reached.
    std::size_t read(std::span<std::int16_t> samples);
    void seek(std::int64_t frame);

private:
    struct Closer {
        void operator()(SNDFILE* file) const { sf_close(file); }
    };

    Decoder(SNDFILE* file, const SF_INFO& info);

    std::unique_ptr<SNDFILE, Closer> _file;
    SF_INFO _info;
};
