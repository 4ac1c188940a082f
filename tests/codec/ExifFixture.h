// JPEG files whose pixels are stored turned or mirrored, with the EXIF
// orientation tag that says so, and the check that a reader put them upright.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/RawImage.h"
#include "image/codec/FormatCodecs.h"

namespace exif_fixture {

constexpr int kStoredWidth = 96, kStoredHeight = 48;

// A gray picture, white with a black block in its stored top-left corner.
inline CRawImage StoredPicture() {
    CRawImage image;
    EXPECT_TRUE(image.Create(kStoredWidth, kStoredHeight, 8, 300));
    for (int y = 0; y < kStoredHeight; ++y)
        for (int x = 0; x < kStoredWidth; ++x)
            image.rows[y][x] = x < kStoredWidth / 3 && y < kStoredHeight / 3 ? 0 : 255;
    return image;
}

// An APP1 EXIF segment holding one IFD entry: the orientation as a SHORT.
inline std::vector<uint8_t> ExifSegment(int orientation, bool bigEndian) {
    auto u16 = [&](std::vector<uint8_t> &b, unsigned v) {
        if (bigEndian) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    auto u32 = [&](std::vector<uint8_t> &b, unsigned v) {
        if (bigEndian) { u16(b, v >> 16); u16(b, v & 0xFFFF); }
        else { u16(b, v & 0xFFFF); u16(b, v >> 16); }
    };
    std::vector<uint8_t> tiff = {uint8_t(bigEndian ? 'M' : 'I'), uint8_t(bigEndian ? 'M' : 'I')};
    u16(tiff, 42);
    u32(tiff, 8);       // IFD0 right after the header
    u16(tiff, 1);       // one entry
    u16(tiff, 0x0112);  // orientation
    u16(tiff, 3);       // SHORT
    u32(tiff, 1);       // one value
    u16(tiff, unsigned(orientation));
    u16(tiff, 0);
    u32(tiff, 0);       // no next IFD
    std::vector<uint8_t> segment = {0xFF, 0xE1};
    const size_t length = 2 + 6 + tiff.size();
    segment.insert(segment.end(), {uint8_t(length >> 8), uint8_t(length)});
    segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

// The stored picture as a JPEG with the orientation tag right after its start.
inline std::vector<uint8_t> TaggedJpeg(int orientation, bool bigEndian = true) {
    std::vector<uint8_t> jpeg;
    EXPECT_TRUE(EncodeJpeg(StoredPicture(), 92, jpeg));
    const std::vector<uint8_t> exif = ExifSegment(orientation, bigEndian);
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    return jpeg;
}

// Where the black block of the stored top-left corner lies once the picture
// is upright, per orientation, and whether the sides swap.
struct Upright {
    bool right, bottom, swapped;
};
inline Upright ExpectedUpright(int orientation) {
    switch (orientation) {
        case 2: return {true, false, false};   // mirrored left-right
        case 3: return {true, true, false};    // half turn
        case 4: return {false, true, false};   // mirrored top-bottom
        case 5: return {false, false, true};   // transposed
        case 6: return {true, false, true};    // a quarter turn clockwise
        case 7: return {true, true, true};     // transverse
        case 8: return {false, true, true};    // a quarter turn counter-clockwise
        default: return {false, false, false};
    }
}

// Mean gray of a third of the image in each direction at the given corner.
inline int CornerMean(const CRawImage &image, bool right, bool bottom) {
    const int w = image.width / 3, h = image.height / 3;
    const int x0 = right ? image.width - w : 0, y0 = bottom ? image.height - h : 0;
    long sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            sum += image.bitsPerPixel == 24 ? image.rows[y][3 * x + 1] : image.rows[y][x];
    return int(sum / std::max(1, w * h));
}

// Checks that `image`, read from TaggedJpeg(orientation), is upright.
inline void ExpectUpright(const CRawImage &image, int orientation) {
    const Upright want = ExpectedUpright(orientation);
    ASSERT_EQ(image.width, want.swapped ? kStoredHeight : kStoredWidth) << "orientation " << orientation;
    ASSERT_EQ(image.height, want.swapped ? kStoredWidth : kStoredHeight) << "orientation " << orientation;
    for (bool right : {false, true})
        for (bool bottom : {false, true}) {
            const bool black = right == want.right && bottom == want.bottom;
            const int mean = CornerMean(image, right, bottom);
            if (black) EXPECT_LT(mean, 60) << "orientation " << orientation << " corner " << right << bottom;
            else EXPECT_GT(mean, 190) << "orientation " << orientation << " corner " << right << bottom;
        }
}

}  // namespace exif_fixture
