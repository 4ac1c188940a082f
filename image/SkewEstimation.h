// Skew of the text lines of a 1-bit image, from chains of character boxes.
#pragma once

#include "image/RawImage.h"

// Angle in radians, positive when the lines rise to the right, so
// RotateByAngle (image/Rotation.h) by it straightens them. Character boxes
// are the 8-connected components with both sides above 5 pixels, at most 40
// wide and 50 high; rows dense with their middle parts make bands, and the
// boxes of a band chain left to right while they keep their height and
// level. The slope of the longest chain, or the median of the three longest,
// gives the angle. 0 when no chain has five boxes, and for an empty image or
// one that is not 1-bit.
double EstimateSkew(const CRawImage &binary);
