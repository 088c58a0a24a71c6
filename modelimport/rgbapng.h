#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

struct aiTexture;

// An image as the scene import takes it: 8-bit RGBA, first row first. Whatever the decoder
// reads (JPEG, PNG of any channel count and bit depth, BMP, TGA) comes in; only images
// whose header promises more than LargestSide pixels a side are refused, before decoding.
class RgbaPng {
public:
    static constexpr int LargestSide = 8192;

    static RgbaPng decode(const unsigned char* data, std::size_t size, std::string& whyNot);
    static RgbaPng read(const std::filesystem::path& file, std::string& whyNot);
    // An embedded image assimp has already decoded (BGRA texels).
    static RgbaPng fromTexels(const aiTexture& texture, std::string& whyNot);

    bool valid() const { return _width > 0; }
    // Whether the source was anything but an RGBA PNG file.
    bool wasConverted() const { return _converted; }

    // Written beside `target` and renamed over it, so a show reading it never sees half a file.
    bool write(const std::filesystem::path& target, std::string& whyNot) const;

private:
    int _width = 0;
    int _height = 0;
    bool _converted = true;
    std::vector<unsigned char> _pixels;
};
