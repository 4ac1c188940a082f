/*
 * Builds, once per process, per-byte set-bit counts and first and last set-bit positions for
 * packed 1-bit rows, and uses the counts to tally black pixels in a column range.
 */
#include "layout/ByteTables.h"

namespace {

ByteTables BuildTables() {
    ByteTables t{};
    for (int v = 0; v < 256; ++v) {
        int count = 0, first = -1, last = -1;
        for (int bit = 0; bit < 8; ++bit) {
            // 0x80 >> bit makes bit 0 the leftmost pixel: 0x50 gives count 2, first 1, last 3.
            if (v & (0x80 >> bit)) {
                ++count;
                if (first < 0) first = bit;
                last = bit;
            }
        }
        t.bitCount[v] = static_cast<uint8_t>(count);
        t.firstBit[v] = static_cast<int8_t>(first);
        t.lastBit[v] = static_cast<int8_t>(last);
    }
    return t;
}

}  // namespace

const ByteTables &GetByteTables() {
    static const ByteTables tables = BuildTables();
    return tables;
}

int CountRowInk(const uint8_t *row, int from, int to) {
    if (from >= to) return 0;
    const ByteTables &t = GetByteTables();
    const int firstByte = from >> 3, lastByte = (to - 1) >> 3;
    const uint8_t headMask = static_cast<uint8_t>(0xFFu >> (from & 7));
    // The masks keep columns from `from` through `to - 1`: from 3 and to 6 give 0x1F & 0xFC =
    // 0x1C, columns 3 to 5.
    const uint8_t tailMask = static_cast<uint8_t>(0xFF00u >> (((to - 1) & 7) + 1));
    if (firstByte == lastByte) return t.bitCount[row[firstByte] & headMask & tailMask];
    int count = t.bitCount[row[firstByte] & headMask];
    for (int b = firstByte + 1; b < lastByte; ++b) count += t.bitCount[row[b]];
    return count + t.bitCount[row[lastByte] & tailMask];
}
