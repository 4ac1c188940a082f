// How a gray line crop becomes the line reader's input: levels from the
// crop's histogram turn gray into ink (0 paper .. 1 ink), then a triangle
// filter resizes it to the network's height, keeping the aspect ratio.
// tools/linereader/lineimage.py does the same for training; both must agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Columns of a crop of `width` x `height` resized to `targetHeight` rows:
// width * targetHeight / height rounded half up, at least 1 (0 for an empty
// crop).
int LineInkColumns(int width, int height, int targetHeight);

// Fills `ink` with targetHeight rows of LineInkColumns(...) values
// (row-major) from an 8-bit dark-on-light crop with rows `stride` bytes
// apart, and returns the column count; 0 (ink empty) for a null or empty
// crop or a target height below 1.
int PrepareLineInk(const uint8_t *gray, int width, int height, size_t stride, int targetHeight,
                   std::vector<float> &ink);
