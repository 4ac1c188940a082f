// The BMP parser on files other writers make: magic variants, palettes,
// depths and header sizes.
#include "CodecTestSupport.h"
#include "TestFiles.h"
#include "image/codec/FormatCodecs.h"

namespace {

// Describes one synthetic BMP for BuildBmp; the defaults give a 6 by 3, 8-bit file with a 40-byte
// info header and no palette.
struct BmpShape {
    char magic0 = 'B', magic1 = 'M';
    int width = 6, height = 3, bits = 8;
    uint32_t infoSize = 40;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    bool zeroOffsetField = false;   // leave the pixel offset field at 0
};

// Pixel (x, y) of the test pictures: palette index or packed BGR.
uint32_t SourceValue(int x, int y, int bits) {
    // Each depth gets a pattern that spreads over its range: 1-bit alternates like a checkerboard,
    // and 4-bit indexes wrap at 16.
    if (bits == 1) return (x + y) % 2;
    if (bits == 4) return static_cast<uint32_t>((x + 3 * y) % 16);
    if (bits == 8) return static_cast<uint32_t>((x * 40 + y) % 256);
    // 24- and 32-bit values pack red, green and blue as 0xRRGGBB with blue fixed at 7; for x = 2,
    // y = 1 that is (80 << 16) | (50 << 8) | 7.
    return (static_cast<uint32_t>(x * 40) << 16) | (static_cast<uint32_t>(y * 50) << 8) | 7u;
}

std::vector<uint8_t> BuildBmp(const BmpShape &s) {
    // Rows are padded to whole 32-bit words: 13 pixels at 1 bit take 4 bytes, and 6 pixels at 24
    // bits take 20 bytes, of which 18 hold pixels.
    size_t stride = ((static_cast<size_t>(s.width) * s.bits + 31) / 32) * 4;
    // Pixels start after the 14-byte file header, the info header and 4 bytes per palette entry;
    // the gray8 case gives 14 + 40 + 1024 = 1078.
    size_t offset = 14 + s.infoSize + s.palette.size() * 4;
    std::vector<uint8_t> b(offset + stride * s.height, 0);
    b[0] = static_cast<uint8_t>(s.magic0);
    b[1] = static_cast<uint8_t>(s.magic1);
    PutLe32(b, 2, static_cast<uint32_t>(b.size()));
    // With zeroOffsetField the reader has to locate the pixels without this field, while the data
    // still starts at the computed offset.
    PutLe32(b, 10, s.zeroOffsetField ? 0 : static_cast<uint32_t>(offset));
    PutLe32(b, 14, s.infoSize);
    PutLe32(b, 18, static_cast<uint32_t>(s.width));
    PutLe32(b, 22, static_cast<uint32_t>(s.height));
    PutLe16(b, 26, 1);
    PutLe16(b, 28, static_cast<uint32_t>(s.bits));
    // Byte 46 is the palette entry count inside the info header; it is written at the same place
    // even when the header is 124 bytes long.
    PutLe32(b, 46, static_cast<uint32_t>(s.palette.size()));
    for (size_t i = 0; i < s.palette.size(); ++i) PutLe32(b, 14 + s.infoSize + i * 4, s.palette[i]);
    for (int y = 0; y < s.height; ++y) {
        // BMP rows are stored bottom-up, so picture row y goes to file row height - 1 - y.
        uint8_t *row = b.data() + offset + (s.height - 1 - y) * stride;
        for (int x = 0; x < s.width; ++x) {
            uint32_t v = SourceValue(x, y, s.bits);
            switch (s.bits) {
            // The leftmost pixel of each byte sits in its most significant bit.
            case 1: if (v) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); break;
            // Even x fills the high nibble and odd x the low one.
            case 4: row[x / 2] |= static_cast<uint8_t>(x % 2 ? v : v << 4); break;
            case 8: row[x] = static_cast<uint8_t>(v); break;
            default: {
                int n = s.bits / 8;
                // Bytes go blue, green, red, with the low byte of the packed value first.
                row[n * x] = static_cast<uint8_t>(v);
                row[n * x + 1] = static_cast<uint8_t>(v >> 8);
                row[n * x + 2] = static_cast<uint8_t>(v >> 16);
                // The fourth byte of 32-bit pixels gets a nonzero value that must not leak into
                // the decoded 24-bit image.
                if (n == 4) row[n * x + 3] = 0xAB;
            }
            }
        }
    }
    return b;
}

std::vector<uint32_t> GrayPalette(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i) {
        // Spreads n entries evenly over 0 to 255; with n = 16 entry i is gray i * 17, which is
        // what Gray4 expects.
        uint32_t g = static_cast<uint32_t>(i * 255 / (n - 1));
        p.push_back((g << 16) | (g << 8) | g);
    }
    return p;
}

struct BmpCase {
    const char *label;
    BmpShape shape;
    int depth;  // of the loaded image
    // Expected image value of pixel (x, y): bit (1 = black), gray or packed BGR.
    uint32_t (*expect)(int x, int y);
};

uint32_t Index8(int x, int y) { return SourceValue(x, y, 8); }
uint32_t Gray4(int x, int y) { return SourceValue(x, y, 4) * 17; }
uint32_t Bgr(int x, int y) { return SourceValue(x, y, 24); }
// Image bits use 1 for black, so with a black first palette entry an index of 0 must read back as
// 1.
uint32_t BlackWhenZero(int x, int y) { return SourceValue(x, y, 1) == 0; }
uint32_t BlackWhenOne(int x, int y) { return SourceValue(x, y, 1) == 1; }
// Colour palette entry i = (r, g, b) = (i, 255 - i, 100), stored as blue, green, red.
uint32_t ColorIndex8(int x, int y) {
    uint32_t i = SourceValue(x, y, 8);
    // The decoded colour is the palette entry's red, green and blue packed with blue in the low
    // byte, to match the three pixel bytes as the test joins them.
    return (100u << 0) | ((255u - i) << 8) | (i << 16);
}

std::vector<uint32_t> ColorPalette() {
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < 256; ++i) p.push_back((i << 16) | ((255 - i) << 8) | 100);
    return p;
}

BmpShape Shape(int bits, std::vector<uint32_t> palette = {}, char m0 = 'B', char m1 = 'M',
             uint32_t infoSize = 40, bool zeroOffset = false) {
    BmpShape s;
    s.bits = bits;
    s.palette = std::move(palette);
    s.magic0 = m0;
    s.magic1 = m1;
    s.infoSize = infoSize;
    s.zeroOffsetField = zeroOffset;
    // Thirteen pixels leave three padding bits in each 1-bit row; other depths use a width of 6.
    s.width = bits == 1 ? 13 : 6;
    return s;
}

const std::vector<BmpCase> &Cases() {
    static const std::vector<BmpCase> cases = {
        {"gray8", Shape(8, GrayPalette(256)), 8, Index8},
        {"lower_case_m", Shape(8, GrayPalette(256), 'B', 'm'), 8, Index8},
        {"lower_case_bm", Shape(8, GrayPalette(256), 'b', 'm'), 8, Index8},
        {"no_offset_field_uses_fixed_offset", Shape(8, GrayPalette(256), 'B', 'M', 40, true), 8, Index8},
        {"colour_palette8", Shape(8, ColorPalette()), 24, ColorIndex8},
        {"gray4_short_palette", Shape(4, GrayPalette(16)), 8, Gray4},
        {"bgr24", Shape(24), 24, Bgr},
        {"bgr24_v5_header", Shape(24, {}, 'B', 'M', 124), 24, Bgr},
        {"bgrx32", Shape(32), 24, Bgr},
        {"bilevel_black_first", Shape(1, {0x000000, 0xFFFFFF}), 1, BlackWhenZero},
        {"bilevel_white_first", Shape(1, {0xFFFFFF, 0x000000}), 1, BlackWhenOne},
        {"bilevel_no_offset_field", Shape(1, {0x000000, 0xFFFFFF}, 'B', 'M', 40, true), 1, BlackWhenZero},
    };
    return cases;
}

class BmpReaderTest : public ::testing::TestWithParam<size_t> {};

TEST_P(BmpReaderTest, ReadsPixelsAsTheFileMeansThem) {
    const BmpCase &c = Cases()[GetParam()];
    std::vector<uint8_t> bytes = BuildBmp(c.shape);
    CRawImage image;
    ImageHeader header;
    ASSERT_TRUE(DecodeBmp(bytes.data(), bytes.size(), &image, header)) << c.label;
    ASSERT_EQ(image.bitsPerPixel, c.depth);
    ASSERT_EQ(image.width, c.shape.width);
    ASSERT_EQ(image.height, c.shape.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Rebuilds a comparable value from the decoded image: the bit, the gray byte, or three
            // bytes joined with the first as the low byte, the same layout the expect functions
            // return.
            uint32_t got = image.bitsPerPixel == 1 ? image.GetBit(x, y)
                           : image.bitsPerPixel == 8
                               ? image.rows[y][x]
                               : image.rows[y][3 * x] | (image.rows[y][3 * x + 1] << 8) |
                                     (image.rows[y][3 * x + 2] << 16);
            ASSERT_EQ(got, c.expect(x, y)) << c.label << " at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Variants, BmpReaderTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(Cases()[info.param].label);
                         });

// Row padding bits of 1-bit images stay clear, whatever the file holds there.
TEST(BmpReaderEdgeTest, PaddingBitsOfBilevelRowsAreClear) {
    std::vector<uint8_t> bytes = BinaryBmp({"#.#", "..."});
    // Keeps only the top three bits of every byte from offset 62 onward, so the padding bits the
    // file holds are zero.
    for (size_t i = 62; i < bytes.size(); ++i) bytes[i] &= 0xE0;  // padding bits 0 = black
    CRawImage image;
    ImageHeader header;
    ASSERT_TRUE(DecodeBmp(bytes.data(), bytes.size(), &image, header));
    for (int y = 0; y < 2; ++y) {
        // The three pixels take the top bits of the first byte; its low five bits and every later
        // byte of the row must be zero.
        EXPECT_EQ(image.rows[y][0] & 0x1F, 0);
        for (int i = 1; i < image.rowStride; ++i) EXPECT_EQ(image.rows[y][i], 0);
    }
}

}  // namespace
