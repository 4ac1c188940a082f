// Per-byte lookup tables of 1-bit rows: number of set bits and the positions
// (0 = most significant bit = leftmost pixel) of the first and last set bit.
#pragma once

#include <cstdint>

struct ByteTables {
    uint8_t bitCount[256];
    int8_t firstBit[256];  // -1 for a zero byte
    int8_t lastBit[256];   // -1 for a zero byte
};

// The process-wide tables, complete before the first caller reads them
// (built once, thread-safe by the static initialisation rule).
const ByteTables &GetByteTables();

// Black pixels of a 1-bit row in columns [from, to).
int CountRowInk(const uint8_t *row, int from, int to);
