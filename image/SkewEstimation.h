// Skew of the text lines of a 1-bit image from chains of character boxes.
#pragma once

#include <vector>

#include "image/ConnectAnalyzer.h"
#include "image/RawImage.h"

class CSkewEstimation {
public:
    // Angle in radians, positive when the lines rise to the right; 0 when
    // there is no line of at least five characters.
    double Estimate(const CRawImage &binary);

    int maxCharHeight = 50;
    int maxCharWidth = 40;

private:
    std::vector<ConnectComponent> boxes_;
};
