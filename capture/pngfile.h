#pragma once

#include "capture/rgbaimage.h"

#include <string>

// Writes `image` as an RGB PNG file at `path`; false, with the reason in `whyNot`, when it
// cannot be written, and then no file is left there.
bool writePng(const std::string& path, const RgbaImage& image, std::string& whyNot);
