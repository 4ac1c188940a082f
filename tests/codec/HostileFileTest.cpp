// Truncated, garbage and hostile files: Load fails cleanly, leaves the image
// empty and allocates nothing large (the sanitizer build checks the rest).
#include <zlib.h>

#include <functional>

#include "CodecTestSupport.h"
#include "TestFiles.h"
#include "image/codec/AnyFormatCodec.h"
#include "image/codec/ImageCodec.h"
#include "image/codec/FormatCodecs.h"

namespace {

// Encodes a 48 x 32 pattern with the encoder the name selects. "tiff-g4" uses a 1-bit picture
// because Group 4 codes bilevel images; the rest use 24 bits. An unknown name leaves encoded
// false, which records a failure and returns an empty vector.
std::vector<uint8_t> Encoded(const char *format) {
    CRawImage image = MakePattern(48, 32, std::string(format) == "tiff-g4" ? 1 : 24);
    std::vector<uint8_t> out;
    std::string f = format;
    bool encoded = false;
    if (f == "bmp") encoded = EncodeBmp(image, out);
    else if (f == "jpeg") encoded = EncodeJpeg(image, 90, out);
    else if (f == "png") encoded = EncodePng(image, out);
    else if (f == "tiff") encoded = EncodeTiff(image, TiffCompression::Lzw, out);
    else if (f == "tiff-g4") encoded = EncodeTiff(image, TiffCompression::Group4, out);
    else if (f == "gif") encoded = EncodeGif(image, out);
    else if (f == "j2k") encoded = EncodeJ2k(image, out);
    EXPECT_TRUE(encoded) << format;
    return out;
}

void PutBe32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    // Writes v most significant byte first, the order used by PNG, JPEG and J2K headers; b must
    // already hold at + 4 bytes.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void PutBe16(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// PNG with a new IHDR size and a correct CRC, so libpng accepts the header.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b = Encoded("png");
    // After the 8-byte signature, chunk length and type, the IHDR data starts with width at 16 and
    // height at 20. The CRC at 29 covers the 4-byte type and 13 data bytes, which is 17 bytes from
    // offset 12.
    PutBe32(b, 16, width);
    PutBe32(b, 20, height);
    PutBe32(b, 29, static_cast<uint32_t>(crc32(0, b.data() + 12, 17)));
    return b;
}

// A decompression bomb: a gray PNG declaring width x height, its data the
// first `rows` zero rows (all of them by default).
std::vector<uint8_t> PngBomb(uint32_t width, uint32_t height, uint32_t rows = 0) {
    // A rows value of 0, or one past height, means every row. raw is one scanline: a filter byte
    // plus width zero gray bytes. PngBomb(10001, 10000, 64) holds only 64 rows of data, far fewer
    // than it declares.
    if (rows == 0 || rows > height) rows = height;
    std::vector<uint8_t> raw(static_cast<size_t>(width) + 1, 0);
    z_stream z{};
    deflateInit(&z, 9);
    // deflate writes into a 1 MiB buffer, and total_out later trims it to the bytes actually
    // produced.
    std::vector<uint8_t> idat(1 << 20);
    z.next_out = idat.data();
    z.avail_out = static_cast<uInt>(idat.size());
    for (uint32_t y = 0; y < rows; ++y) {
        z.next_in = raw.data();
        z.avail_in = static_cast<uInt>(raw.size());
        // Z_FINISH on the last row ends the stream; the earlier rows only feed input.
        deflate(&z, y + 1 == rows ? Z_FINISH : Z_NO_FLUSH);
    }
    idat.resize(z.total_out);
    deflateEnd(&z);
    // Appends a chunk as the data length, the type, the data, and then a CRC over type and data.
    auto chunk = [](std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
        size_t at = out.size();
        out.resize(at + 8);
        PutBe32(out, at, static_cast<uint32_t>(data.size()));
        std::memcpy(out.data() + at + 4, type, 4);
        out.insert(out.end(), data.begin(), data.end());
        uint32_t crc = static_cast<uint32_t>(crc32(0, out.data() + at + 4, 4 + data.size()));
        out.resize(out.size() + 4);
        PutBe32(out, out.size() - 4, crc);
    };
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr(13, 0);
    PutBe32(ihdr, 0, width);
    PutBe32(ihdr, 4, height);
    // Bytes 9 to 12 stay 0, meaning colour type gray, default compression and filter, and no
    // interlace.
    ihdr[8] = 8;  // 8-bit gray
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", idat);
    chunk(out, "IEND", {});
    return out;
}

// Returns 0 when the marker is absent. A JPEG begins with FF D8, so a real SOF is never at 0, and
// JpegWithSof leaves the file unpatched when it gets 0.
size_t FindMarker(const std::vector<uint8_t> &b, uint8_t marker) {
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker) return i;
    return 0;
}

std::vector<uint8_t> JpegWithSof(std::function<void(std::vector<uint8_t> &, size_t)> patch) {
    // In the SOF0 segment the precision byte is at +4, height at +5, width at +7 and the component
    // count at +9; the patches below use these offsets.
    std::vector<uint8_t> b = Encoded("jpeg");
    size_t sof = FindMarker(b, 0xC0);
    if (sof) patch(b, sof);
    return b;
}

std::vector<uint8_t> BmpPatched(std::function<void(std::vector<uint8_t> &)> patch) {
    CRawImage image = MakePattern(20, 10, 8);
    std::vector<uint8_t> b;
    EXPECT_TRUE(EncodeBmp(image, b));
    patch(b);
    return b;
}

std::vector<uint8_t> Truncated(const char *format, int percent) {
    std::vector<uint8_t> b = Encoded(format);
    // Keeps that percentage of the bytes, rounded down; for example, 60 percent of 1000 bytes
    // keeps 600.
    b.resize(b.size() * percent / 100);
    return b;
}

std::vector<uint8_t> GarbageAfterMagic(const char *format, size_t magic) {
    std::vector<uint8_t> b = Encoded(format);
    // The fixed seed makes the same garbage on every run, and the first magic bytes stay intact,
    // so the file still starts with the format's signature.
    uint32_t state = 12345;
    for (size_t i = magic; i < b.size(); ++i) {
        // This is a linear congruential step; each byte written is bits 16 to 23 of the new state.
        state = state * 1103515245u + 12345u;
        b[i] = static_cast<uint8_t>(state >> 16);
    }
    return b;
}

struct HostileCase {
    const char *label;
    std::function<std::vector<uint8_t>()> make;
};

const std::vector<HostileCase> &HostileCases() {
    // BMP patches use these header offsets: 10 pixel data offset, 14 info header size, 18 width,
    // 22 height (negative means top-down), 28 bits per pixel and 30 compression. A height of 11
    // claims one more row than the 10 written. The list is built once, on the first call, so
    // registration, naming and each test all see the same cases.
    static const std::vector<HostileCase> cases = {
        {"empty", [] { return std::vector<uint8_t>(); }},
        {"one_byte", [] { return std::vector<uint8_t>{'B'}; }},
        {"text", [] { std::string s = "not an image at all"; return std::vector<uint8_t>(s.begin(), s.end()); }},
        {"bmp_magic_only", [] { return std::vector<uint8_t>{'B', 'M'}; }},
        {"png_signature_only", [] { return std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }},
        {"jpeg_soi_only", [] { return std::vector<uint8_t>{0xFF, 0xD8, 0xFF}; }},
        {"bmp_truncated", [] { return Truncated("bmp", 60); }},
        {"jpeg_truncated", [] { return Truncated("jpeg", 60); }},
        {"png_truncated", [] { return Truncated("png", 60); }},
        {"tiff_truncated", [] { return Truncated("tiff", 40); }},
        {"tiff_g4_truncated", [] { return Truncated("tiff-g4", 50); }},
        {"gif_truncated", [] { return Truncated("gif", 50); }},
        {"j2k_truncated", [] { return Truncated("j2k", 50); }},
        {"jpeg_garbage", [] { return GarbageAfterMagic("jpeg", 3); }},
        {"png_garbage", [] { return GarbageAfterMagic("png", 8); }},
        {"tiff_garbage", [] { return GarbageAfterMagic("tiff", 4); }},
        {"gif_garbage", [] { return GarbageAfterMagic("gif", 6); }},
        {"j2k_garbage", [] { return GarbageAfterMagic("j2k", 4); }},
        {"webp_garbage", [] { std::vector<uint8_t> b(64, 0x5A); std::memcpy(b.data(), "RIFF", 4); std::memcpy(b.data() + 8, "WEBPVP8 ", 8); return b; }},
        {"bmp_second_byte_X", [] { return BmpPatched([](std::vector<uint8_t> &b) { b[1] = 'X'; }); }},
        {"bmp_top_down", [] { return BmpPatched([](std::vector<uint8_t> &b) { PutLe32(b, 22, static_cast<uint32_t>(-10)); }); }},
        {"bmp_zero_width", [] { return BmpPatched([](std::vector<uint8_t> &b) { PutLe32(b, 18, 0); }); }},
        {"bmp_negative_width", [] { return BmpPatched([](std::vector<uint8_t> &b) { PutLe32(b, 18, 0x80000000u); }); }},
        {"bmp_huge_size", [] { return BmpPatched([](std::vector<uint8_t> &b) { PutLe32(b, 18, 100000); PutLe32(b, 22, 100000); }); }},
        {"bmp_rows_beyond_file", [] { return BmpPatched([](std::vector<uint8_t> &b) { PutLe32(b, 22, 11); }); }},
        {"bmp_offset_beyond_file", [] { return BmpPatched([](std::vector<uint8_t> &b) { PutLe32(b, 10, 0xFFFFFFF0u); b.resize(1000); }); }},
        {"bmp_16_bits", [] { return BmpPatched([](std::vector<uint8_t> &b) { PutLe16(b, 28, 16); }); }},
        {"bmp_rle", [] { return BmpPatched([](std::vector<uint8_t> &b) { PutLe32(b, 30, 1); }); }},
        {"bmp_header_size_huge", [] { return BmpPatched([](std::vector<uint8_t> &b) { PutLe32(b, 14, 0x7FFFFFFF); }); }},
        {"png_declares_gigapixels", [] { return PngDeclaring(50000, 50000); }},
        {"png_declares_zero_width", [] { return PngDeclaring(0, 32); }},
        {"png_bomb_over_cap", [] { return PngBomb(10001, 10000, 64); }},
        {"jpeg_declares_gigapixels", [] { return JpegWithSof([](std::vector<uint8_t> &b, size_t at) { PutBe16(b, at + 5, 65000); PutBe16(b, at + 7, 65000); }); }},
        {"jpeg_zero_height", [] { return JpegWithSof([](std::vector<uint8_t> &b, size_t at) { PutBe16(b, at + 5, 0); }); }},
        {"jpeg_12_bit_precision", [] { return JpegWithSof([](std::vector<uint8_t> &b, size_t at) { b[at + 4] = 12; }); }},
        {"jpeg_zero_components", [] { return JpegWithSof([](std::vector<uint8_t> &b, size_t at) { b[at + 9] = 0; }); }},
        {"gif_huge_screen", [] { std::vector<uint8_t> b = Encoded("gif"); PutLe16(b, 6, 65535); PutLe16(b, 8, 65535); return b; }},
        {"j2k_huge_size", [] { std::vector<uint8_t> b = Encoded("j2k"); PutBe32(b, 8, 0x7FFFFFFF); PutBe32(b, 12, 0x7FFFFFFF); PutBe32(b, 24, 0x7FFFFFFF); PutBe32(b, 28, 0x7FFFFFFF); return b; }},
    };
    return cases;
}

class HostileFileTest : public CodecFileTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(HostileFileTest, LoadFailsAndLeavesImageEmpty) {
    const HostileCase &c = HostileCases()[GetParam()];
    std::vector<uint8_t> bytes = c.make();
    // Every case is written as bad.jpg whatever its content, so the extension cannot steer the
    // choice of decoder.
    WriteBytes("bad.jpg", bytes);
    // The image starts as a 4 x 4 picture, so the test shows that a failed Load empties it instead
    // of keeping the old pixels.
    CRawImage image = MakePattern(4, 4, 8);
    EXPECT_FALSE(image.Load(PathOf("bad.jpg").c_str())) << c.label;
    EXPECT_TRUE(image.IsEmpty()) << c.label;

    CRawImage fromMemory;
    // ReadMemory returns 1 on success and 0 on failure, and it must leave its target empty as
    // well.
    EXPECT_EQ(CAnyFormatCodec().ReadMemory(fromMemory, bytes.data(), bytes.size(), 0), 0) << c.label;
    EXPECT_TRUE(fromMemory.IsEmpty()) << c.label;
}

// The parameters are the indices 0 to size - 1 of HostileCases(), and the name generator reads
// each case's label.
INSTANTIATE_TEST_SUITE_P(BadFiles, HostileFileTest,
                         ::testing::Range<size_t>(0, HostileCases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(HostileCases()[info.param].label);
                         });

TEST(HostileInputTest, NullAndMissingInputsFail) {
    CRawImage image;
    CAnyFormatCodec codec;
    EXPECT_FALSE(image.Load(nullptr));
    EXPECT_FALSE(image.Load(Wide("/nonexistent/folder/card.png").c_str()));
    // A path that exists but is a folder must fail just like a missing one.
    EXPECT_FALSE(image.Load(Wide("/tmp").c_str()));  // a folder
    // Each codec entry point must return 0 for a null path or buffer, or for a zero length.
    EXPECT_EQ(codec.ReadMemory(image, nullptr, 100, 0), 0);
    uint8_t one = 0xFF;
    EXPECT_EQ(codec.ReadMemory(image, &one, 0, 0), 0);
    EXPECT_EQ(codec.Read(image, nullptr, 0), 0);
    int w = -1;
    EXPECT_EQ(codec.GetInfo(nullptr, &w, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(codec.GetFrameCount(nullptr), 0);
    EXPECT_EQ(codec.ReadResized(image, nullptr, 10, 10), 0);
    EXPECT_TRUE(image.IsEmpty());
}

using HostileInputFileTest = CodecFileTest;
// Files beyond the size limit are refused before anything is read.
TEST_F(HostileInputFileTest, OversizedFileIsNotRead) {
    std::vector<uint8_t> head = SolidBmp24(8, 8, 1, 2, 3);
    WriteBytes("huge.bmp", head);
    // Only the size changes, to one byte over kMaxImageFileBytes, so a failed load can only come
    // from the size check. Shrinking the file to the header and pixels plus 100 zero bytes then
    // lets it load.
    std::filesystem::resize_file(Narrow("huge.bmp"), kMaxImageFileBytes + 1);  // sparse
    CRawImage image;
    EXPECT_FALSE(image.Load(PathOf("huge.bmp").c_str()));
    std::filesystem::resize_file(Narrow("huge.bmp"), head.size() + 100);
    EXPECT_TRUE(image.Load(PathOf("huge.bmp").c_str()));
}

// A bomb within the pixel cap decodes, but only as large as it declares.
TEST(HostileInputTest, SmallDecompressionBombWithinCapStillDecodes) {
    std::vector<uint8_t> bytes = PngBomb(2000, 1500);
    // The 2000 x 1500 zero rows compress to under 20000 bytes, yet must still decode to the full
    // declared size.
    EXPECT_LT(bytes.size(), 20000u);
    CRawImage image;
    ASSERT_EQ(CAnyFormatCodec().ReadMemory(image, bytes.data(), bytes.size(), 0), 1);
    EXPECT_EQ(image.width, 2000);
    EXPECT_EQ(image.height, 1500);
}

}  // namespace
