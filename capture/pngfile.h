#pragma once

#include "capture/rgbaimage.h"

#include <string>

// Writes `image` as an RGB PNG file at `path`, beside it and renamed over it (replaceFile);
// false, with the reason in `whyNot`, when it cannot be written, and then the file that was
// there is left whole.
bool writePng(const std::string& path, const RgbaImage& image, std::string& whyNot);
