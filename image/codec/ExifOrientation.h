// EXIF orientation: phones store a photo's pixels as the sensor saw them and
// record in the JPEG's EXIF block (tag 0x0112) which way up they belong. The
// codecs hand back the stored pixels; these two functions turn them upright.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/RawImage.h"

// The orientation tag of a JPEG file's first EXIF block: 1..8, or 1 when the
// file has no EXIF block, the block is truncated or malformed, or the value is
// out of range. Reads only inside `data`; never more than the APP1 segment.
//   1 upright          2 mirrored left-right   3 half turn   4 mirrored top-bottom
//   5 mirrored along the main diagonal (transposed)          6 a quarter turn clockwise needed
//   7 mirrored along the other diagonal                      8 a quarter turn counter-clockwise needed
int JpegExifOrientation(const uint8_t *data, size_t size);

// Whether an image stored with `orientation` has its width and height
// swapped when upright (5 to 8).
inline bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// Turns and mirrors `image` (any depth) so that an image stored with
// `orientation` is upright. 1 and values outside 1..8 leave it as it is.
// False, with the image unchanged, when there is no memory for the result.
[[nodiscard]] bool MakeUpright(CRawImage &image, int orientation);
