// Pixel order, the 1-bit convention, content sniffing and the resolution rule,
// checked against files written or read by the format libraries directly.
#include "CodecTestSupport.h"
#include "TestFiles.h"
#include "image/codec/ImageCodec.h"

namespace {

using FileConventionsTest = CodecFileTest;

// The JPEG is written from red, green, blue samples (220, 30, 10), while the BMP stores the same
// colour in its own blue, green, red order. Both must therefore load as one picture, within a
// lossy tolerance of 4. Column 10 starts at byte 30 of a 24-bit row, so in the loaded layout byte
// 30 holds blue and byte 32 holds red.
TEST_F(FileConventionsTest, RedJpegAndRedBmpLoadWithRedInByteTwo) {
    WriteBytes("red.jpg", SolidJpeg(24, 16, 220, 30, 10));
    WriteBytes("red.bmp", SolidBmp24(24, 16, 10, 30, 220));
    CRawImage fromJpeg, fromBmp;
    ASSERT_TRUE(fromJpeg.Load(PathOf("red.jpg").c_str()));
    ASSERT_TRUE(fromBmp.Load(PathOf("red.bmp").c_str()));
    ASSERT_EQ(fromJpeg.bitsPerPixel, 24);
    EXPECT_LE(MaxDifference(fromJpeg, fromBmp), 4);
    EXPECT_NEAR(fromJpeg.rows[8][30], 10, 4);   // blue first
    EXPECT_NEAR(fromJpeg.rows[8][32], 220, 4);  // red last
}

TEST_F(FileConventionsTest, SavedPngIsReadByLibpngInRedGreenBlueOrder) {
    CRawImage image;
    ASSERT_TRUE(image.Create(3, 2, 24, 300));
    // Each 24-bit pixel takes 3 bytes, so pixel 1 of row 1 begins at byte 3 and is stored blue
    // first.
    uint8_t *p = image.rows[1] + 3;  // pixel (1, 1)
    p[0] = 10;                       // blue
    p[1] = 20;                       // green
    p[2] = 200;                      // red
    image.Save(PathOf("c.png").c_str(), 0);
    int w = 0, h = 0;
    // libpng returns rows packed as R, G, B, so 3 x 2 pixels give 18 bytes. Pixel (1, 1) starts at
    // (1 * 3 + 1) * 3 = 12, where red must come first.
    std::vector<uint8_t> rgb = DecodePngPlain(ReadBytes("c.png"), PNG_FORMAT_RGB, &w, &h);
    ASSERT_EQ(rgb.size(), 18u);
    EXPECT_EQ(rgb[(1 * 3 + 1) * 3 + 0], 200);
    EXPECT_EQ(rgb[(1 * 3 + 1) * 3 + 1], 20);
    EXPECT_EQ(rgb[(1 * 3 + 1) * 3 + 2], 10);
}

TEST_F(FileConventionsTest, BlackPixelsOfOneBitImagesAreBlackInOtherReaders) {
    CRawImage image;
    ASSERT_TRUE(image.Create(10, 2, 1, 300));
    image.SetBit(0, 0, true);
    image.SetBit(9, 1, true);
    image.Save(PathOf("b.png").c_str(), 0);
    // In the gray output the set bits, (0, 0) and (9, 1) at index 1 * 10 + 9 = 19, must read 0
    // (black), and the clear ones must read 255.
    std::vector<uint8_t> gray = DecodePngPlain(ReadBytes("b.png"), PNG_FORMAT_GRAY);
    ASSERT_EQ(gray.size(), 20u);
    EXPECT_EQ(gray[0], 0);
    EXPECT_EQ(gray[1], 255);
    EXPECT_EQ(gray[19], 0);

    image.Save(PathOf("b.bmp").c_str(), 0);
    std::vector<uint8_t> bmp = ReadBytes("b.bmp");
    // The 70 bytes are the 54 header bytes, two 4-byte palette entries, and two rows of 10 bits
    // each padded to 4 bytes.
    ASSERT_EQ(bmp.size(), 70u);
    // Bottom-up rows of 4 bytes from offset 62; file bit 0 is black (entry 0).
    EXPECT_EQ(bmp[62 + 4 + 0] & 0x80, 0);     // (0, 0) black
    EXPECT_EQ(bmp[62 + 4 + 0] & 0x40, 0x40);  // (1, 0) white
    // Row 1 is the bottom row, so it is stored first at offset 62; pixel 9 lies in byte 9 / 8 = 1
    // under the mask 0x80 >> (9 % 8) = 0x40.
    EXPECT_EQ(bmp[62 + 1] & 0x40, 0);         // (9, 1) black
}

TEST_F(FileConventionsTest, OneBitBmpAndPngFromOtherWritersLoadWithBlackBitsSet) {
    std::vector<std::string> rows = {"#..#.....#", "..##......", "#........#"};
    // BinaryBmp sets the file bit for the non-'#' pixels, so GetBit matching '#' shows that Load
    // maps the file's black palette entry to set bits.
    WriteBytes("m.bmp", BinaryBmp(rows));
    CRawImage image;
    ASSERT_TRUE(image.Load(PathOf("m.bmp").c_str()));
    ASSERT_EQ(image.bitsPerPixel, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(image.GetBit(x, y), rows[y][x] == '#') << x << y;
}

// The same bytes load whatever the name says.
struct SniffCase {
    const char *name;
    const char *savedAs;  // encoder used to make the bytes
    // This depth is both saved and expected back; for 1, the picture is a 1-bit pattern rather
    // than a smooth one.
    int depth;
};

// Each name carries the wrong extension, no extension, or a different letter case, while the
// extension of savedAs picks the encoder that makes the bytes.
const SniffCase kSniffCases[] = {
    {"png-named.jpg", "x.png", 24},   {"bmp-named.png", "x.bmp", 8},
    {"jpeg-named.bmp", "x.jpg", 24},  {"tiff-named.gif", "x.tif", 1},
    {"gif-named.tif", "x.gif", 8},    {"j2k-named.png", "x.j2k", 24},
    {"no-extension", "x.png", 8},     {"png-named.j2k", "x.png", 24},
    {"jpeg-named.jpg2", "x.jpg", 8},  {"upper.JPG", "x.jpg", 24},
    {"mixed.Jpg", "x.jpg", 24},       {"mixed.Bmp", "x.bmp", 24},
};

class ContentSniffTest : public CodecFileTest, public ::testing::WithParamInterface<SniffCase> {};

TEST_P(ContentSniffTest, LoadsByContent) {
    const SniffCase &c = GetParam();
    CRawImage original = MakeSmooth(40, 24, c.depth == 1 ? 8 : c.depth);
    if (c.depth == 1) original = MakePattern(40, 24, 1);
    original.Save(PathOf(c.savedAs).c_str(), 0);
    // The encoder's file is copied byte for byte under the misleading name, so only the content
    // can tell Load the format.
    WriteBytes(c.name, ReadBytes(c.savedAs));
    CRawImage loaded;
    ASSERT_TRUE(loaded.Load(PathOf(c.name).c_str())) << c.name;
    EXPECT_EQ(loaded.width, 40);
    EXPECT_EQ(loaded.height, 24);
    EXPECT_EQ(loaded.bitsPerPixel, c.depth);
}

INSTANTIATE_TEST_SUITE_P(WrongOrMissingExtensions, ContentSniffTest, ::testing::ValuesIn(kSniffCases),
                         [](const ::testing::TestParamInfo<SniffCase> &info) {
                             std::string name = info.param.name;
                             // Test names may hold only letters, digits and underscores, so
                             // "png-named.jpg" becomes "png_named_jpg".
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Load keeps a stated resolution from 75 to 1200 dpi and uses 300 otherwise.
struct ResolutionCase {
    const char *label;
    std::vector<uint8_t> (*make)();
    int expectX;
    int expectY;
};

// BMP resolution is stored in dots per metre: 2835 x 0.0254 is about 72 dpi, below the range, and
// 5906 x 0.0254 is about 150 dpi, inside it.
std::vector<uint8_t> Bmp72() { return SolidBmp24(8, 8, 1, 2, 3, 2835); }
std::vector<uint8_t> Bmp150() { return SolidBmp24(8, 8, 1, 2, 3, 5906); }
std::vector<uint8_t> BmpNone() { return SolidBmp24(8, 8, 1, 2, 3, 0); }
std::vector<uint8_t> Jpeg96() { return SolidJpeg(8, 8, 1, 2, 3, 1, 96); }
std::vector<uint8_t> Jpeg2400() { return SolidJpeg(8, 8, 1, 2, 3, 1, 2400); }
std::vector<uint8_t> JpegPerCm() { return SolidJpeg(8, 8, 1, 2, 3, 2, 236); }  // 600 dpi
std::vector<uint8_t> JpegAspectOnly() { return SolidJpeg(8, 8, 1, 2, 3, 0, 1); }

// 96 dpi lies inside the range and 2400 lies above it. 236 dots per cm times 2.54 gives 599.44,
// which loads as 599. Unit 0 states only an aspect ratio, so 300 is used.
const ResolutionCase kResolutionCases[] = {
    {"bmp_72dpi", Bmp72, 300, 300},         {"bmp_150dpi", Bmp150, 150, 150},
    {"bmp_none", BmpNone, 300, 300},        {"jpeg_96dpi", Jpeg96, 96, 96},
    {"jpeg_2400dpi", Jpeg2400, 300, 300},   {"jpeg_per_cm", JpegPerCm, 599, 599},
    {"jpeg_aspect_only", JpegAspectOnly, 300, 300},
};

class ResolutionRuleTest : public CodecFileTest,
                           public ::testing::WithParamInterface<ResolutionCase> {};

TEST_P(ResolutionRuleTest, LoadAppliesTheRule) {
    // The .img name matches no format, so the decoder is chosen by content.
    WriteBytes("r.img", GetParam().make());
    CRawImage image;
    ASSERT_TRUE(image.Load(PathOf("r.img").c_str()));
    EXPECT_EQ(image.xDpi, GetParam().expectX);
    EXPECT_EQ(image.yDpi, GetParam().expectY);
}

INSTANTIATE_TEST_SUITE_P(StatedResolutions, ResolutionRuleTest,
                         ::testing::ValuesIn(kResolutionCases),
                         [](const ::testing::TestParamInfo<ResolutionCase> &info) {
                             return std::string(info.param.label);
                         });

TEST_F(FileConventionsTest, ResolutionSurvivesEveryLosslessFormat) {
    for (const char *name : {"d.png", "d.bmp", "d.tif", "d.jpg"}) {
        CRawImage image = MakePattern(16, 8, 8, 600);
        // yDpi differs from xDpi, so a writer that keeps one value for both axes is caught;
        // dpiKnown must also be 1 after each load.
        image.yDpi = 400;
        image.Save(PathOf(name).c_str(), 0);
        CRawImage loaded;
        ASSERT_TRUE(loaded.Load(PathOf(name).c_str())) << name;
        EXPECT_EQ(loaded.xDpi, 600) << name;
        EXPECT_EQ(loaded.yDpi, 400) << name;
        EXPECT_EQ(loaded.dpiKnown, 1) << name;
    }
}

}  // namespace
