// Rotations: quarter turns, small-angle rotation by a slope and rotation by
// any angle about the centre. Every depth (1, 8, 24 bits); form and failure
// rule as in image/RawImage.h.
#pragma once

#include "image/RawImage.h"

// `turns` quarter turns clockwise: 1 a quarter turn clockwise, 2 a half turn,
// 3 a quarter turn counter-clockwise, 0 a copy; anything else is refused.
// The result keeps the source's resolution.
[[nodiscard]] bool QuarterTurn(const CRawImage &src, CRawImage &dst, int turns);
// 0 leaves the image as it is.
[[nodiscard]] bool QuarterTurnInPlace(CRawImage &image, int turns);

// Rotation by atan(slope), at 300 dpi. 1-bit images: each black pixel is
// moved about the centre onto a canvas of the same size. 8 and 24 bits: two
// shears with the nearest pixel onto a white canvas grown by the sheared
// margins. A slope below 1e-7 in size (or NaN) copies; an infinite one, or a
// canvas past CRawImage::kMaxPixels, is refused.
[[nodiscard]] bool RotateBySlope(const CRawImage &src, CRawImage &dst, double slope);

struct RotationOptions {
    // 8 and 24 bits: blend the four nearest pixels (1-bit images always take
    // the nearest one).
    bool bilinear = true;
    // The result keeps the source's size; otherwise it grows or shrinks to
    // the turned spans of the source.
    bool keepSize = false;
    // What the source does not cover: white, or black.
    bool whiteFill = true;
};

// Rotation by `angle` radians about the centre, at 300 dpi. Positive angles
// turn the content clockwise on screen, so RotateByAngle(EstimateSkew())
// straightens lines that rise to the right. An angle below 1e-7 in size (or
// NaN) copies; an infinite one is refused.
[[nodiscard]] bool RotateByAngle(const CRawImage &src, CRawImage &dst, double angle,
                                 const RotationOptions &options);
[[nodiscard]] bool RotateByAngleInPlace(CRawImage &image, double angle,
                                        const RotationOptions &options);
