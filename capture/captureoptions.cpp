/*
 * Tests a capture's size against the encoder's limits and words the reason for a refusal.
 */
#include "capture/captureoptions.h"

std::optional<std::string> captureSizeProblem(long long width, long long height)
{
    const auto fits = [](long long side) { return side >= MinimumCaptureSide && side <= MaximumCaptureSide; };
    // The sides are bounded first, so the product cannot overflow. The pixel limit still matters:
    // 16384 × 16384 is 268435456, which is refused.
    if (fits(width) && fits(height) && width * height <= MaximumCapturePixels) {
        return std::nullopt;
    }
    return "the video encoder takes sides from " + std::to_string(MinimumCaptureSide) + " to "
           + std::to_string(MaximumCaptureSide) + " pixels and at most " + std::to_string(MaximumCapturePixels)
           + " pixels in all";
}
