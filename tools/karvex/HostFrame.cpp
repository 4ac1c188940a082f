/*
 * Turns command-line inputs into what a host hands the live road. ParseRoi splits an "L,T,R,B"
 * string into four integers. LoadHostFrame decodes an image file, widens 1-bit images to gray,
 * applies the quarter turns and copies the result row by row into a frame it creates itself.
 */
#include "tools/karvex/HostFrame.h"

#include <algorithm>
#include <vector>

#include "image/BasicOperations.h"
#include "image/RawImage.h"
#include "image/Rotation.h"
#include "tools/karvex/Cli.h"

namespace cli {

bool ParseRoi(const std::string &text, int roi[4]) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // Splits at every comma and keeps empty pieces, so "1,2,3,4," gives five parts and is
        // refused by the count check below.
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() != 4) return false;
    for (int i = 0; i < 4; ++i)
        if (!ParseInt(parts[static_cast<size_t>(i)], roi[i])) return false;
    return true;
}

bool LoadHostFrame(const std::string &path, int turn, CRawImage &frame) {
    CRawImage loaded;
    if (!loaded.Load(KxFromUtf8(path).c_str()) || loaded.IsEmpty()) return false;
    // 1-bit images are expanded first, because the copy below moves whole bytes per pixel and
    // accepts only 8 or 24 bits.
    if (loaded.bitsPerPixel == 1 && !BinaryToGrayInPlace(loaded)) return false;
    if (!QuarterTurnInPlace(loaded, turn)) return false;
    if (loaded.bitsPerPixel != 8 && loaded.bitsPerPixel != 24) return false;
    // Nothing is written to frame until the loaded image has passed every check.
    if (!frame.Create(loaded.width, loaded.height, loaded.bitsPerPixel, 300)) return false;
    // Only width times bytes per pixel is copied each row, so the created frame's own row padding
    // is left out of the copy.
    const size_t bytes = static_cast<size_t>(loaded.width) * (loaded.bitsPerPixel / 8);
    for (int y = 0; y < loaded.height; ++y) std::copy(loaded.rows[y], loaded.rows[y] + bytes, frame.rows[y]);
    return true;
}

}  // namespace cli
