/*
 * Opens a sound file through libsndfile, turns away what the streaming code cannot play, and then
 * hands out interleaved 16-bit frames from a position that read moves on and seek sets.
 */
#include "sound/decoder.h"

#include "sound/quietstandarderror.h"

#include <filesystem>
#include <system_error>

std::optional<Decoder> Decoder::open(const std::string& path, std::string& whyNot)
{
    SF_INFO info{};
    SNDFILE* file = nullptr;
    {
        const QuietStandardError quiet;
        file = sf_open(path.c_str(), SFM_READ, &info);
    }
    if (file == nullptr) {
        // libsndfile says a damaged file "does not exist or is not a regular file".
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            whyNot = "the file exists but cannot be decoded as sound";
        } else if (!std::filesystem::exists(path, error)) {
            whyNot = "the file does not exist";
        } else {
            whyNot = sf_strerror(nullptr);
        }
        return std::nullopt;
    }
    // The decoder owns the handle from here on, so the early returns below close the file.
    Decoder decoder(file, info);
    if (info.frames <= 0) {
        // A looped empty file would have the streamer rewind forever.
        whyNot = "the file holds no sound";
        return std::nullopt;
    }
    if (info.channels > 2) {
        whyNot = "only mono and stereo files can be played";
        return std::nullopt;
    }
    return decoder;
}

Decoder::Decoder(SNDFILE* file, const SF_INFO& info) : _file(file), _info(info) {}

std::size_t Decoder::read(std::span<std::int16_t> samples)
{
    // libsndfile counts frames here, not samples: a stereo span of 16384 samples asks for 8192
    // frames, and an odd sample left over stays untouched.
    const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(_info.channels));
    return static_cast<std::size_t>(sf_readf_short(_file.get(), samples.data(), frames));
}

void Decoder::seek(std::int64_t frame)
{
    sf_seek(_file.get(), frame, SEEK_SET);
}
