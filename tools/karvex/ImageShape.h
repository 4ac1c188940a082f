// The pixel size of an image file read from its header alone (PNG, JPEG,
// BMP, GIF, TIFF, WebP), so that the recognize command can choose a capture
// source without decoding the image.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct ImageShape {
    int width = 0, height = 0;
};

// False when the file cannot be read or its format is not recognised.
bool ReadImageShape(const std::string &path, ImageShape &shape);

// The capture source for an image of this shape: the phone camera (10) for
// the frame shapes of phone cameras (4:3 or 16:9 within 1 %, either way up,
// long side at least 1280 pixels), the scanner (0) for anything else.
int CaptureSourceForShape(const ImageShape &shape);

// Why an image file could not be read, as far as can be told without
// decoding it: missing, a folder, empty, not an image, over the size limit,
// not the shape of a card, or else truncated or corrupt.
std::string DescribeUnreadableImage(const std::string &path);

// The image files of a folder (by extension), sorted; false when `path` is
// not a folder.
bool ListImageFiles(const std::string &path, std::vector<std::string> &files);

}  // namespace cli
