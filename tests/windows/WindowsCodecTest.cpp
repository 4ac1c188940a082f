// Image files through the platform imaging library, and JPEG 2000 and WebP
// through the OpenJPEG and libwebp built into the DLL: what is written reads
// back, and cut, garbage and oversized files are refused without decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "image/RawImage.h"
#include "image/codec/ImageCodec.h"
#include "image/codec/FormatCodecs.h"
#include "tests/codec/ExifFixture.h"

namespace {

// Fills a deterministic test image at 300 dpi. A failed Create is recorded by EXPECT_TRUE but the
// function still runs on.
CRawImage Pattern(int width, int height, int bitsPerPixel) {
    CRawImage image;
    EXPECT_TRUE(image.Create(width, height, bitsPerPixel, 300));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (bitsPerPixel == 1) {
                // At 1 bit, two of every five positions along the diagonal pattern are set. For
                // example, (0,0) gives 0 < 2 and is set, and (1,0) gives 7 % 5 = 2 and is not.
                image.SetBit(x, y, ((x * 7 + y * 3) % 5) < 2);
            } else if (bitsPerPixel == 8) {
                // Wraps modulo 256. For example, x = 20, y = 0 gives 320, stored as 64.
                image.rows[y][x] = static_cast<uint8_t>(x * 16 + y * 5);
            } else {
                // Writes three bytes per pixel, each channel from a different formula, so a swap
                // of channels changes the pixels.
                uint8_t *p = image.rows[y] + 3 * x;
                p[0] = static_cast<uint8_t>(x * 9);
                p[1] = static_cast<uint8_t>(y * 11);
                p[2] = static_cast<uint8_t>(255 - x * 4);
            }
        }
    return image;
}

// Compares only the bytes or bits covering `width`, so row padding may differ. Any difference in
// size or depth is a mismatch.
bool SamePixels(const CRawImage &a, const CRawImage &b) {
    if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.bitsPerPixel == 1) {
                if (a.GetBit(x, y) != b.GetBit(x, y)) return false;
            } else {
                // Byte-aligned depths compare n = bitsPerPixel / 8 bytes per pixel, that is 1 at 8
                // bits and 3 at 24 bits.
                const int n = a.bitsPerPixel / 8;
                if (std::memcmp(a.rows[y] + n * x, b.rows[y] + n * x, n) != 0) return false;
            }
        }
    return true;
}

// Assumes both images share size and depth. It walks width × bitsPerPixel / 8 bytes per row, 45 ×
// 3 = 135 at 24 bits, and returns the largest absolute byte difference.
int MaxDifference(const CRawImage &a, const CRawImage &b) {
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width * a.bitsPerPixel / 8; ++x)
            worst = std::max(worst, std::abs(a.rows[y][x] - b.rows[y][x]));
    return worst;
}

// Gives an empty vector when the file cannot be opened, which callers check with
// ASSERT_FALSE(bytes.empty()).
std::vector<uint8_t> FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Encodes a 48 × 32 pattern, 24-bit by default. A format name not listed leaves `written` false,
// fails the expectation and returns an empty vector.
std::vector<uint8_t> Encoded(const std::string &format, int depth = 24) {
    const CRawImage image = Pattern(48, 32, depth);
    std::vector<uint8_t> out;
    bool written = false;
    if (format == "jpeg") written = EncodeJpeg(image, 90, out);
    else if (format == "png") written = EncodePng(image, out);
    else if (format == "tiff") written = EncodeTiff(image, TiffCompression::Lzw, out);
    else if (format == "gif") written = EncodeGif(image, out);
    else if (format == "bmp") written = EncodeBmp(image, out);
    else if (format == "j2k") written = EncodeJ2k(image, out);
    EXPECT_TRUE(written) << format;
    return out;
}

// Writes the low 16 bits of `v` big-endian at `at` and `at + 1`; the caller must keep both inside
// the buffer.
void PutBe16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// Offset of the first frame header of a JPEG file.
size_t JpegFrameOffset(const std::vector<uint8_t> &b) {
    // Starts after the two-byte start-of-image marker and looks only for the baseline frame marker
    // FF C0. It returns 0 when there is none.
    for (size_t i = 2; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) return i;
    return 0;
}

// A one-component JPEG, 16 x 8, a ramp from 0 to 240 left to right, 200 dpi.
const uint8_t kGrayJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01,
    0x01, 0x01, 0x00, 0xC8, 0x00, 0xC8, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43,
    0x00, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x01, 0x01, 0x01, 0x02,
    0x02, 0x02, 0x02, 0x02, 0x04, 0x03, 0x02, 0x02, 0x02, 0x02, 0x05, 0x04,
    0x04, 0x03, 0x04, 0x06, 0x05, 0x06, 0x06, 0x06, 0x05, 0x06, 0x06, 0x06,
    0x07, 0x09, 0x08, 0x06, 0x07, 0x09, 0x07, 0x06, 0x06, 0x08, 0x0B, 0x08,
    0x09, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x06, 0x08, 0x0B, 0x0C, 0x0B, 0x0A,
    0x0C, 0x09, 0x0A, 0x0A, 0x0A, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08,
    0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x1F, 0x00, 0x00,
    0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
    0x09, 0x0A, 0x0B, 0xFF, 0xC4, 0x00, 0xB5, 0x10, 0x00, 0x02, 0x01, 0x03,
    0x03, 0x02, 0x04, 0x03, 0x05, 0x05, 0x04, 0x04, 0x00, 0x00, 0x01, 0x7D,
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06,
    0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08,
    0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3,
    0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,
    0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
    0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
    0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4,
    0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01,
    0x00, 0x00, 0x3F, 0x00, 0xFC, 0xDF, 0xFF, 0x00, 0x82, 0x6D, 0xFF, 0x00,
    0xCB, 0x87, 0xFC, 0x06, 0xBF, 0xA0, 0x0F, 0xF8, 0x26, 0xDF, 0xFC, 0xB8,
    0x7F, 0xC0, 0x6B, 0xFF, 0xD9,
};

}  // namespace

TEST(WindowsCodecs, LosslessFormatsReadBackExactlyInEveryDepth) {
    struct Case {
        const char *format;
        int depth;
    };
    // Covers PNG and TIFF at 1, 8 and 24 bits, GIF at 8 and BMP at 8 and 24, each of which must
    // read back bit for bit.
    for (const Case &c : {Case{"png", 1}, Case{"png", 8}, Case{"png", 24}, Case{"tiff", 1},
                          Case{"tiff", 8}, Case{"tiff", 24}, Case{"gif", 8},
                          Case{"bmp", 8}, Case{"bmp", 24}}) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.depth));
        // At 1 bit, 45 pixels fill five bytes and five bits of a sixth; SamePixels compares bit by
        // bit, so the unused bits do not matter.
        const CRawImage original = Pattern(45, 31, c.depth);
        std::vector<uint8_t> bytes;
        const std::string f = c.format;
        // Any format other than png, tiff or gif falls to the BMP encoder.
        ASSERT_TRUE(f == "png"    ? EncodePng(original, bytes)
                    : f == "tiff" ? EncodeTiff(original, TiffCompression::Lzw, bytes)
                    : f == "gif"  ? EncodeGif(original, bytes)
                                  : EncodeBmp(original, bytes));
        CRawImage back;
        ImageHeader header;
        // No format is named to the decoder; it has to recognise the container from the bytes
        // alone.
        ASSERT_TRUE(DecodeAnyFormat(bytes.data(), bytes.size(), &back, header));
        EXPECT_TRUE(SamePixels(original, back));
    }
}

TEST(WindowsCodecs, Jpeg2000AndWebpAreReadThoughWindowsLacksThem) {
    for (int depth : {8, 24}) {
        SCOPED_TRACE(depth);
        const CRawImage original = Pattern(45, 31, depth);
        std::vector<uint8_t> bytes;
        // JPEG 2000 is lossy here, so only size and depth must match exactly and each byte may
        // differ by at most 12.
        ASSERT_TRUE(EncodeJ2k(original, bytes));
        CRawImage back;
        ImageHeader header;
        ASSERT_TRUE(DecodeAnyFormat(bytes.data(), bytes.size(), &back, header));
        ASSERT_EQ(back.width, 45);
        ASSERT_EQ(back.height, 31);
        ASSERT_EQ(back.bitsPerPixel, depth);
        EXPECT_LE(MaxDifference(original, back), 12);
    }
    // Written by libwebp's encoder on Linux: one lossless, one lossy.
    for (const char *name : {"lossless.webp", "lossy.webp"}) {
        SCOPED_TRACE(name);
        // Reads the fixtures from the WebP fuzz corpus under the source tree. Both decode to 16 ×
        // 16 at 24 bits whether stored lossless or lossy.
        const std::vector<uint8_t> bytes =
            FileBytes(std::string(KARVEX_SOURCE_DIR) + "/tests/fuzz/corpus/fuzz_webp/" + name);
        ASSERT_FALSE(bytes.empty());
        CRawImage image;
        ImageHeader header;
        ASSERT_TRUE(DecodeAnyFormat(bytes.data(), bytes.size(), &image, header));
        EXPECT_EQ(image.width, 16);
        EXPECT_EQ(image.height, 16);
        EXPECT_EQ(image.bitsPerPixel, 24);
    }
}

// A 1-bit image written as GIF is decoded straight with DecodeGif and comes back as 8-bit gray.
// Set bits read as 0 and clear bits as 255.
TEST(WindowsCodecs, TwoLevelGifReadsBackAsBlackAndWhiteGray) {
    const CRawImage original = Pattern(45, 31, 1);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeGif(original, bytes));
    CRawImage back;
    ImageHeader header;
    ASSERT_TRUE(DecodeGif(bytes.data(), bytes.size(), &back, header));
    ASSERT_EQ(back.bitsPerPixel, 8);
    for (int y = 0; y < back.height; ++y)
        for (int x = 0; x < back.width; ++x)
            ASSERT_EQ(back.rows[y][x], original.GetBit(x, y) ? 0 : 255) << x << "," << y;
}

TEST(WindowsCodecs, GrayJpegIsEightBitWithItsResolution) {
    CRawImage image;
    ImageHeader header;
    // Decodes the embedded grayscale JPEG, which must stay 8-bit and report its stored 200 dpi as
    // known.
    ASSERT_TRUE(DecodeJpeg(kGrayJpeg, sizeof kGrayJpeg, &image, header));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    EXPECT_EQ(image.bitsPerPixel, 8);
    EXPECT_EQ(header.xDpi, 200);
    EXPECT_TRUE(header.dpiKnown);
    // Row 4 is checked at both ends of the ramp, 0 on the left and 240 on the right, with a
    // tolerance of 6 for JPEG rounding.
    EXPECT_NEAR(image.rows[4][0], 0, 6);
    EXPECT_NEAR(image.rows[4][15], 240, 6);
    // Written back (in colour: the platform encoder has no gray JPEG), the size
    // and resolution stay.
    std::vector<uint8_t> bytes;
    // Re-encodes at quality 95 and decodes again into the same header, which must still report 200
    // dpi.
    ASSERT_TRUE(EncodeJpeg(image, 95, bytes));
    CRawImage back;
    ASSERT_TRUE(DecodeJpeg(bytes.data(), bytes.size(), &back, header));
    EXPECT_EQ(back.width, 16);
    EXPECT_EQ(back.height, 8);
    EXPECT_EQ(header.xDpi, 200);
}

TEST(WindowsCodecs, HostileFilesAreRefusedAndLeaveTheImageEmpty) {
    using Maker = std::function<std::vector<uint8_t>()>;
    const std::vector<std::pair<const char *, Maker>> cases = {
        {"jpeg_truncated", [] { auto b = Encoded("jpeg"); b.resize(b.size() / 2); return b; }},
        {"png_truncated", [] { auto b = Encoded("png"); b.resize(b.size() - 20); return b; }},
        {"tiff_truncated", [] { auto b = Encoded("tiff"); b.resize(12); return b; }},
        {"gif_truncated", [] { auto b = Encoded("gif"); b.resize(11); return b; }},
        {"jpeg_huge", [] {
             auto b = Encoded("jpeg");
             // Finds the baseline frame header of a freshly encoded JPEG, whose height and width
             // fields follow at offsets 5 and 7.
             const size_t sof = JpegFrameOffset(b);
             // Declares 60000 × 60000 pixels while the data still holds a 48 × 32 image.
             PutBe16(b, sof + 5, 60000);
             PutBe16(b, sof + 7, 60000);
             return b;
         }},
        {"png_huge", [] {
             // Sets the top two bytes of both the PNG header's width (offset 16) and height
             // (offset 20) to 0x7F, giving a size of over two billion pixels each way.
             auto b = Encoded("png");
             b[16] = b[17] = b[20] = b[21] = 0x7F;  // the CRC is not even looked at
             return b;
         }},
        {"gif_huge", [] { auto b = Encoded("gif"); b[6] = b[7] = b[8] = b[9] = 0xFF; return b; }},
        {"tiff_garbage_directory", [] {
             // A TIFF signature followed by filler bytes, 64 in all.
             std::vector<uint8_t> b(64, 0xEE);
             std::memcpy(b.data(), "II*\0\xF0\xFF\xFF\x7F", 8);
             return b;
         }},
        {"j2k_truncated", [] { auto b = Encoded("j2k"); b.resize(b.size() / 2); return b; }},
        {"j2k", [] {
             // Carries only the four JPEG 2000 codestream marker bytes followed by zeros.
             std::vector<uint8_t> b(64, 0);
             const uint8_t magic[] = {0xFF, 0x4F, 0xFF, 0x51};
             std::memcpy(b.data(), magic, 4);
             return b;
         }},
        {"webp", [] {
             // A RIFF/WEBP header over filler bytes, with no size or image data that makes sense.
             std::vector<uint8_t> b(64, 0x5A);
             std::memcpy(b.data(), "RIFF", 4);
             std::memcpy(b.data() + 8, "WEBPVP8 ", 8);
             return b;
         }},
        {"garbage", [] { return std::vector<uint8_t>(100, 0x42); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        const std::vector<uint8_t> bytes = c.second();
        CRawImage image;
        // Reads through the image's own file codec. A return of 0 means the bytes were refused,
        // and the image must stay empty, with no partial decode left behind.
        EXPECT_EQ(image.fileCodec->ReadMemory(image, bytes.data(), bytes.size(), 0), 0);
        EXPECT_TRUE(image.IsEmpty());
    }
    ImageHeader header;
    // A null buffer with zero length and no target image is rejected rather than read.
    EXPECT_FALSE(DecodeAnyFormat(nullptr, 0, nullptr, header));
    std::vector<uint8_t> out;
    // Encoding an empty image fails for both JPEG 2000 and PNG.
    EXPECT_FALSE(EncodeJ2k(CRawImage(), out));
    EXPECT_FALSE(EncodePng(CRawImage(), out));
}

// The Windows codecs hand back the stored pixels too: the EXIF orientation
// puts a phone photo upright on both platforms.
TEST(WindowsCodecs, TaggedJpegsAreReadUpright) {
    // Covers each of the eight EXIF orientations. The default codec must accept each tagged JPEG
    // (return 1), and ExpectUpright then checks the pixels for that orientation.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::vector<uint8_t> jpeg = exif_fixture::TaggedJpeg(orientation);
        CRawImage image;
        ASSERT_EQ(MakeDefaultCodec()->ReadMemory(image, jpeg.data(), jpeg.size(), 0), 1) << orientation;
        exif_fixture::ExpectUpright(image, orientation);
    }
}
