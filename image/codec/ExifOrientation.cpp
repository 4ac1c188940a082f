/*
 * Reads the EXIF orientation tag from a JPEG and turns a decoded image upright to match it.
 * JpegExifOrientation walks the segment markers to the first APP1 segment holding an EXIF block.
 * It then reads the TIFF structure inside with a bounds-checked ByteSpan, and any malformed input
 * falls back to 1. MakeUpright maps the eight orientations to quarter turns plus an optional
 * left-right mirror.
 */
#include "image/codec/ExifOrientation.h"

#include <algorithm>
#include <utility>

#include "image/Rotation.h"

namespace {

// Bytes read inside one bounded span; every read is checked against it.
class ByteSpan {
public:
    ByteSpan(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    size_t Size() const { return size_; }
    // Written as two comparisons instead of at + count <= size, so huge offsets from file data
    // cannot wrap around; with size 10, at 8 and count 4 the check 4 <= 2 fails.
    bool Has(size_t at, size_t count) const { return at <= size_ && count <= size_ - at; }
    // U16 and U32 do not check bounds themselves; every caller proves the range with Has first.
    uint16_t U16(size_t at, bool bigEndian) const {
        const uint8_t a = data_[at], b = data_[at + 1];
        return bigEndian ? uint16_t(a << 8 | b) : uint16_t(b << 8 | a);
    }
    uint32_t U32(size_t at, bool bigEndian) const {
        return bigEndian ? uint32_t(U16(at, true)) << 16 | U16(at + 2, true)
                         : uint32_t(U16(at + 2, false)) << 16 | U16(at, false);
    }
    const uint8_t *At(size_t at) const { return data_ + at; }

private:
    const uint8_t *data_;
    size_t size_;
};

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// The orientation in a TIFF structure (the EXIF block after "Exif\0\0").
int OrientationInTiff(const ByteSpan &tiff) {
    // The 8-byte TIFF header holds the byte-order mark, the value 42 and the offset of the first
    // IFD, all relative to the start of the span.
    if (!tiff.Has(0, 8)) return 1;
    const uint8_t *head = tiff.At(0);
    bool bigEndian;
    if (head[0] == 'M' && head[1] == 'M') bigEndian = true;
    else if (head[0] == 'I' && head[1] == 'I') bigEndian = false;
    else return 1;
    if (tiff.U16(2, bigEndian) != 42) return 1;
    // The IFD offset comes from the file, so it is range-checked before its entry count is read.
    const uint32_t ifd = tiff.U32(4, bigEndian);
    if (!tiff.Has(ifd, 2)) return 1;
    const unsigned entries = tiff.U16(ifd, bigEndian);
    for (unsigned i = 0; i < entries; ++i) {
        // Each IFD entry is 12 bytes after the 2-byte count; with the IFD at 8, entry 2 starts at
        // 8 + 2 + 24 = 34.
        const size_t entry = size_t(ifd) + 2 + 12 * size_t(i);
        if (!tiff.Has(entry, 12)) return 1;
        if (tiff.U16(entry, bigEndian) != kOrientationTag) continue;
        // The orientation must be one SHORT value; any other type or count counts as malformed and
        // gives 1.
        if (tiff.U16(entry + 2, bigEndian) != kShortType || tiff.U32(entry + 4, bigEndian) != 1) return 1;
        // A single SHORT is stored inline in the first two bytes of the 4-byte value field, at
        // entry offset 8.
        const int value = tiff.U16(entry + 8, bigEndian);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// Mirrors left-right in place, any depth.
void MirrorColumns(CRawImage &image) {
    const int w = image.width;
    for (int y = 0; y < image.height; ++y) {
        uint8_t *row = image.rows[y];
        if (image.bitsPerPixel == 1) {
            // Pixels are swapped in pairs from both ends, so the middle pixel of an odd width
            // stays in place.
            for (int x = 0; x < w / 2; ++x) {
                const bool a = image.GetBit(x, y), b = image.GetBit(w - 1 - x, y);
                image.SetBit(x, y, b);
                image.SetBit(w - 1 - x, y, a);
            }
            continue;
        }
        // Whole pixels are swapped byte by byte, which keeps each pixel's channel order.
        const int bytes = image.bitsPerPixel / 8;
        for (int x = 0; x < w / 2; ++x)
            for (int k = 0; k < bytes; ++k) std::swap(row[x * bytes + k], row[(w - 1 - x) * bytes + k]);
    }
}

}  // namespace

int JpegExifOrientation(const uint8_t *data, size_t size) {
    if (!data) return 1;
    const ByteSpan file(data, size);
    if (!file.Has(0, 2) || data[0] != 0xFF || data[1] != 0xD8) return 1;
    size_t at = 2;
    // Markers up to the first scan; EXIF lives in an APP1 segment near the start.
    while (file.Has(at, 4)) {
        // Anything other than a marker between segments ends the search, so scan data is never
        // parsed as segments.
        if (data[at] != 0xFF) return 1;
        const uint8_t marker = data[at + 1];
        // A repeated 0xFF is padding before a marker, so the walk moves one byte and reads again.
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return 1;  // end of image, start of scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        // The big-endian segment length includes its own two bytes, so a value below 2 is
        // malformed, and the whole segment must lie inside the data.
        const size_t length = file.U16(at + 2, true);
        if (length < 2 || !file.Has(at + 2, length)) return 1;
        const size_t body = at + 4, bodySize = length - 2;
        static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
        // Only an APP1 segment whose body begins with the six-byte EXIF header is used; its TIFF
        // structure starts right after that header and is bounded by the segment.
        if (marker == 0xE1 && bodySize >= 6 && std::equal(kExif, kExif + 6, data + body))
            return OrientationInTiff(ByteSpan(data + body + 6, bodySize - 6));
        // The next marker follows the 2 marker bytes and the segment; an APP0 segment of length 16
        // at offset 2 puts the next marker at 20.
        at += 2 + length;
    }
    return 1;
}

bool MakeUpright(CRawImage &image, int orientation) {
    if (orientation <= 1 || orientation > 8 || image.IsEmpty()) return true;
    // Each orientation as a quarter turn clockwise count and a mirror after it.
    struct Steps {
        int turns;
        bool mirror;
    };
    // Indexed by orientation, with entry 0 unused; for example 6 is one clockwise quarter turn, 2
    // a mirror only, and 5 one turn then a mirror.
    static const Steps kSteps[9] = {{0, false}, {0, false}, {0, true}, {2, false}, {2, true},
                                    {1, true},  {1, false}, {3, true}, {3, false}};
    const Steps steps = kSteps[orientation];
    // The mirror runs only after a successful turn, so a failed turn returns false before any
    // pixel is mirrored.
    if (steps.turns != 0 && !QuarterTurnInPlace(image, steps.turns)) return false;
    if (steps.mirror) MirrorColumns(image);
    return true;
}
