// Photos stored turned or mirrored are read upright by their EXIF orientation;
// a damaged or absent tag leaves the pixels as stored.
#include <gtest/gtest.h>

#include <vector>

#include "image/RawImage.h"
#include "image/codec/AnyFormatCodec.h"
#include "image/codec/ExifOrientation.h"
#include "platform/KxText.h"
#include "tests/codec/CodecTestSupport.h"
#include "tests/codec/ExifFixture.h"

namespace {

using namespace exif_fixture;

bool Read(const std::vector<uint8_t> &bytes, CRawImage &image) {
    return CAnyFormatCodec().ReadMemory(image, bytes.data(), bytes.size(), 0) == 1;
}

TEST(ExifOrientation, EveryTaggedOrientationIsReadUpright) {
    for (int orientation = 1; orientation <= 8; ++orientation)
        for (bool bigEndian : {true, false}) {
            const std::vector<uint8_t> jpeg = TaggedJpeg(orientation, bigEndian);
            EXPECT_EQ(JpegExifOrientation(jpeg.data(), jpeg.size()), orientation);
            CRawImage image;
            ASSERT_TRUE(Read(jpeg, image)) << orientation;
            ExpectUpright(image, orientation);
        }
}

using ExifFileTest = CodecFileTest;

TEST_F(ExifFileTest, FileInfoAndReadingGiveTheUprightSides) {
    WriteBytes("turned.jpg", TaggedJpeg(6));
    int width = 0, height = 0, depth = 0, xDpi = 0, yDpi = 0;
    ASSERT_EQ(CAnyFormatCodec().GetInfo(PathOf("turned.jpg").c_str(), &width, &height, &depth, &xDpi, &yDpi), 1);
    EXPECT_EQ(width, kStoredHeight);
    EXPECT_EQ(height, kStoredWidth);
    CRawImage image;
    ASSERT_TRUE(image.Load(PathOf("turned.jpg").c_str()));
    ExpectUpright(image, 6);
}

// Tags that cannot be trusted leave the stored pixels as they are.
TEST(ExifOrientation, DamagedOrAbsentTagsReadAsStored) {
    const std::vector<uint8_t> good = TaggedJpeg(6);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"orientation 0", TaggedJpeg(0)});
    cases.push_back({"orientation 9", TaggedJpeg(9)});
    std::vector<uint8_t> untagged;
    ASSERT_TRUE(EncodeJpeg(StoredPicture(), 92, untagged));
    cases.push_back({"no EXIF", untagged});
    {
        std::vector<uint8_t> b = good;  // the IFD offset points past the segment
        b[4 + 2 + 6 + 4 + 3] = 0x7F;
        cases.push_back({"IFD outside the block", b});
    }
    {
        std::vector<uint8_t> b = good;  // the segment claims more than the file holds
        b[4] = 0xFF;
        b[5] = 0xF0;
        cases.push_back({"segment longer than the file", b});
    }
    {
        std::vector<uint8_t> b = good;  // a LONG where a SHORT belongs
        b[4 + 2 + 6 + 8 + 2 + 2 + 1] = 4;
        cases.push_back({"wrong type", b});
    }
    {
        std::vector<uint8_t> b = good;
        b[4 + 2 + 6] = 'X';
        cases.push_back({"no byte order", b});
    }
    for (const Case &c : cases) {
        EXPECT_EQ(JpegExifOrientation(c.bytes.data(), c.bytes.size()), 1) << c.what;
        CRawImage image;
        if (!Read(c.bytes, image)) continue;  // the JPEG itself is broken
        ExpectUpright(image, 1);
    }
    // Cut anywhere before the EXIF segment ends, the tag is not read (and
    // nothing past the end is).
    const size_t segmentEnd = 2 + ExifSegment(6, true).size();
    for (size_t n = 0; n < segmentEnd; ++n) EXPECT_EQ(JpegExifOrientation(good.data(), n), 1) << n;
    EXPECT_EQ(JpegExifOrientation(good.data(), segmentEnd), 6);
    EXPECT_EQ(JpegExifOrientation(nullptr, 100), 1);
}

}  // namespace
