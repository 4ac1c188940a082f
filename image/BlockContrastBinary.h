// Method 6: thresholds from the smoothed minimum and maximum of 8 x 8 blocks,
// spread into low-contrast blocks from their neighbours.
#pragma once

#include <cstdint>

class CBlockContrastBinary {
public:
    void Run(uint8_t *const *gray, int width, int height, uint8_t *const *out);
};
