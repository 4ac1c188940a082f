// Every encoder's file read back through CRawImage::Load: lossless formats give
// back the same pixels, lossy ones stay close, and each file is the format its
// extension promises.
#include "CodecTestSupport.h"
#include "image/codec/CodecSupport.h"
#include "image/codec/ImageCodec.h"

namespace {

struct RoundTripCase {
    const char *file;
    // Write option passed to Save; 0 keeps the encoder's default.
    int option;
    int depth;
    int loadedDepth;   // 1-bit pictures come back as gray from GIF and J2K
    int tolerance;     // 0 = exact
    // The format SniffImageFormat must report for the saved bytes, whatever the letter case of the
    // extension.
    ImageFormat written;
};

// Each constant packs a TIFF compression choice into one Save option through MakeWriteOption.
const int kG4 = MakeWriteOption(kWriteSelectTiffCompression, kTiffCompressionGroup4);
const int kG3 = MakeWriteOption(kWriteSelectTiffCompression, kTiffCompressionGroup3);
const int kLzw = MakeWriteOption(kWriteSelectTiffCompression, kTiffCompressionLzw);

const RoundTripCase kCases[] = {
    {"card.png", 0, 1, 1, 0, ImageFormat::Png},
    {"card.png", 0, 8, 8, 0, ImageFormat::Png},
    {"card.png", 0, 24, 24, 0, ImageFormat::Png},
    {"card.bmp", 0, 1, 1, 0, ImageFormat::Bmp},
    {"card.bmp", 0, 8, 8, 0, ImageFormat::Bmp},
    {"card.BMP", 0, 24, 24, 0, ImageFormat::Bmp},
    {"card.tif", 0, 1, 1, 0, ImageFormat::Tiff},
    {"card.tif", 0, 8, 8, 0, ImageFormat::Tiff},
    {"card.tif", 0, 24, 24, 0, ImageFormat::Tiff},
    {"card.tif", kG4, 1, 1, 0, ImageFormat::Tiff},
    {"card.tiff", kG3, 1, 1, 0, ImageFormat::Tiff},
    {"card.tif", kLzw, 8, 8, 0, ImageFormat::Tiff},
    {"card.tiff", kLzw, 24, 24, 0, ImageFormat::Tiff},
    {"card.tif", kLzw, 1, 1, 0, ImageFormat::Tiff},
    {"card.gif", 0, 8, 8, 0, ImageFormat::Gif},
    {"card.gif", 0, 1, 8, 0, ImageFormat::Gif},
    {"card.jpg", 0, 8, 8, 12, ImageFormat::Jpeg},
    {"card.jpg", 0, 24, 24, 24, ImageFormat::Jpeg},
    {"card.jpeg", 0, 24, 24, 24, ImageFormat::Jpeg},
    {"CARD.JPG", 0, 24, 24, 24, ImageFormat::Jpeg},
    {"card.jpg", 0, 1, 8, 0, ImageFormat::Jpeg},
    {"card.j2k", 0, 8, 8, 12, ImageFormat::J2k},
    {"card.j2k", 0, 24, 24, 24, ImageFormat::J2k},
    {"card.J2K", 0, 1, 8, 0, ImageFormat::J2k},
};

bool IsLossy(const RoundTripCase &c) {
    return c.written == ImageFormat::Jpeg || c.written == ImageFormat::J2k;
}

// 1-bit picture as the gray image a gray-only format gives back.
CRawImage AsGray(const CRawImage &binary) {
    // A set bit (black) becomes 0 and a clear bit becomes 255, at the binary image's xDpi.
    CRawImage gray;
    EXPECT_TRUE(gray.Create(binary.width, binary.height, 8, binary.xDpi));
    for (int y = 0; y < binary.height; ++y)
        for (int x = 0; x < binary.width; ++x) gray.rows[y][x] = binary.GetBit(x, y) ? 0 : 255;
    return gray;
}

// Flat 16 x 20 blocks: lossy codecs keep their colour away from the edges.
CRawImage MakeBlocks() {
    CRawImage image;
    // 64 x 40 gives four columns of 16 pixels and two rows of 20. A bit is set where (x / 16 + y /
    // 20) is even, so (0, 0) is black and (16, 0) is white.
    EXPECT_TRUE(image.Create(64, 40, 1, 300));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) image.SetBit(x, y, (x / 16 + y / 20) % 2 == 0);
    return image;
}

class RoundTripTest : public CodecFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, SaveThenLoadKeepsPixels) {
    const RoundTripCase &c = GetParam();
    CRawImage original;
    // 1-bit pictures sent to a lossy format use the flat blocks, other lossy cases a smooth
    // picture, and lossless cases a pattern. All are 67 x 41 except the 64 x 40 blocks.
    if (c.depth == 1 && IsLossy(c)) original = MakeBlocks();
    else if (IsLossy(c)) original = MakeSmooth(67, 41, c.depth);
    else original = MakePattern(67, 41, c.depth);
    original.Save(PathOf(c.file).c_str(), c.option);
    ASSERT_TRUE(Exists(c.file)) << c.file;
    std::vector<uint8_t> bytes = ReadBytes(c.file);
    EXPECT_EQ(SniffImageFormat(bytes.data(), bytes.size()), c.written) << c.file;

    CRawImage loaded;
    ASSERT_TRUE(loaded.Load(PathOf(c.file).c_str())) << c.file;
    ASSERT_EQ(loaded.bitsPerPixel, c.loadedDepth);
    // When the depth changes on load, the 1-bit original is compared as the gray picture the
    // format gives back.
    CRawImage expected = c.loadedDepth == c.depth ? CRawImage(original) : AsGray(original);
    ASSERT_EQ(loaded.width, expected.width);
    ASSERT_EQ(loaded.height, expected.height);
    // The samples (x + 4, y + 5) for x in 2, 18, 34, 50 and y in 0, 10, 20, 30, such as (6, 5) and
    // (22, 15), each lie at least 4 pixels from a block edge. A loaded value below 128 counts as
    // black.
    if (c.depth == 1 && IsLossy(c)) {
        // Edges blur; the flat blocks must keep their colour.
        for (int y = 0; y < 40; y += 10)
            for (int x = 2; x < 64; x += 16)
                EXPECT_EQ(loaded.rows[y + 5][x + 4] < 128, original.GetBit(x + 4, y + 5))
                    << x << "," << y;
    } else if (c.tolerance == 0) {
        EXPECT_TRUE(SamePixels(loaded, expected)) << c.file;
    } else {
        EXPECT_LE(MaxDifference(loaded, expected), c.tolerance) << c.file;
    }
}

// The index is appended because file and depth repeat, as in the three "card.tif" 1-bit cases; the
// first of them, index 6, is named "card_tif_1bit_6".
std::string CaseName(const ::testing::TestParamInfo<RoundTripCase> &info) {
    std::string name = info.param.file;
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name + "_" + std::to_string(info.param.depth) + "bit_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(AllEncoders, RoundTripTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
