/*
 * Divides each record's weights by their sum, in place.
 */
#include "draw/weights.h"

#include <cmath>

void normaliseWeights(std::span<BoneWeights> records)
{
    for (BoneWeights& record : records) {
        float sum = 0.0f;
        for (float weight : record.weights) {
            sum += weight;
        }
        if (sum == 1.0f) {
            continue;
        }
        // No scale can repair such a sum: dividing by it would leave NaN or wipe the weights out.
        if (sum == 0.0f || !std::isfinite(sum)) {
            record = BoneWeights{};
            continue;
        }
        for (float& weight : record.weights) {
            weight /= sum;
        }
    }
}
