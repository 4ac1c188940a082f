// Camera frames as a host hands them to the live road: read from an image
// file into 8 or 24-bit rows padded to 4 bytes, and the guide frame given on
// the command line.
#pragma once

#include <string>

class CRawImage;

namespace cli {

// "L,T,R,B" into four integers; false unless exactly four.
bool ParseRoi(const std::string &text, int roi[4]);

// The image file as a host frame, turned by `turn` quarter turns clockwise.
// False when it cannot be read or has no 8 or 24-bit form.
bool LoadHostFrame(const std::string &path, int turn, CRawImage &frame);

}  // namespace cli
