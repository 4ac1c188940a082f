/*
 * Turns per-ten-thousand lengths into pixels and hands out settings as shared constant objects,
 * with one lazily built default.
 */
#include "recog/LineSettings.h"

#include <utility>

namespace {

int Scale(int value, int side) {
    // The product is taken in 64 bits to avoid overflow, and the result truncates: 150 of a
    // 1000-pixel side gives 15, while 5 gives 0.
    return static_cast<int>(static_cast<int64_t>(value) * side / 10000);
}

}  // namespace

// Scale only once, since a second call would scale the pixel values again.
void LineSettings::ScaleToImage(int longSide, int shortSide) {
    maxNoiseWidth = Scale(maxNoiseWidth, longSide);
    minCharWidth = Scale(minCharWidth, longSide);
    maxCharWidth = Scale(maxCharWidth, longSide);
    mergeGap = Scale(mergeGap, longSide);
    maxGapSum = Scale(maxGapSum, longSide);
    maxNoiseHeight = Scale(maxNoiseHeight, shortSide);
    minCharHeight = Scale(minCharHeight, shortSide);
    maxCharHeight = Scale(maxCharHeight, shortSide);
}

const SharedLineSettings &DefaultLineSettings() {
    static const SharedLineSettings defaults = std::make_shared<const LineSettings>();
    return defaults;
}

SharedLineSettings Share(LineSettings settings) {
    return std::make_shared<const LineSettings>(std::move(settings));
}
