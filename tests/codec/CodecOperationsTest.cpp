// The codec operations beyond Load and Save: write results and options,
// header queries, frame counts, resized reads and the direct codec.
#include <gif_lib.h>
#include <openjpeg.h>
#include <tiffio.h>

#include "CodecTestSupport.h"
#include "TestFiles.h"
#include "image/codec/CodecSupport.h"
#include "image/codec/CommonFormatsCodec.h"
#include "image/codec/JpegBmpPngCodec.h"
#include "image/codec/AnyFormatCodec.h"
#include "image/codec/FormatCodecs.h"

namespace {

using CodecOperationsTest = CodecFileTest;

// Pins Write's return codes: 0 for an empty image, -1 for a depth it rejects, and 1 for the other
// calls here, several of which leave no file behind; only the JPEG 2000 write into a missing
// folder returns 0.
TEST_F(CodecOperationsTest, WriteResultsFollowTheImage) {
    CAnyFormatCodec codec;
    CRawImage empty;
    EXPECT_EQ(codec.Write(empty, PathOf("e.png").c_str(), 0), 0);
    EXPECT_FALSE(Exists("e.png"));

    CRawImage odd = MakePattern(8, 8, 8);
    odd.bitsPerPixel = 32;
    EXPECT_EQ(codec.Write(odd, PathOf("d.png").c_str(), 0), -1);
    odd.bitsPerPixel = 4;  // accepted, but no encoder takes it
    EXPECT_EQ(codec.Write(odd, PathOf("d.png").c_str(), 0), 1);
    EXPECT_FALSE(Exists("d.png"));
    odd.bitsPerPixel = 8;

    CRawImage image = MakePattern(8, 8, 24);
    EXPECT_EQ(codec.Write(image, PathOf("unknown.xyz").c_str(), 0), 1);
    EXPECT_FALSE(Exists("unknown.xyz"));
    EXPECT_EQ(codec.Write(image, PathOf("no/such/folder/x.png").c_str(), 0), 1);
    EXPECT_EQ(codec.Write(image, PathOf("x.j2k").c_str(), 0), 1);
    EXPECT_EQ(codec.Write(image, PathOf("no/such/folder/x.j2k").c_str(), 0), 0);
    EXPECT_EQ(codec.Write(image, nullptr, 0), 1);
}

TEST_F(CodecOperationsTest, JpegQualityOptionOverridesTheExtensionForGrayAndColour) {
    CRawImage color = MakeSmooth(64, 64, 24);
    int low = MakeWriteOption(kWriteSelectJpegQuality, 10);
    int high = MakeWriteOption(kWriteSelectJpegQuality, 95);
    color.Save(PathOf("low.png").c_str(), low);
    color.Save(PathOf("high.tif").c_str(), high);
    std::vector<uint8_t> lowBytes = ReadBytes("low.png"), highBytes = ReadBytes("high.tif");
    EXPECT_EQ(SniffImageFormat(lowBytes.data(), lowBytes.size()), ImageFormat::Jpeg);
    EXPECT_EQ(SniffImageFormat(highBytes.data(), highBytes.size()), ImageFormat::Jpeg);
    EXPECT_LT(lowBytes.size(), highBytes.size());

    // 1-bit images keep the extension's encoder.
    CRawImage binary = MakePattern(16, 16, 1);
    binary.Save(PathOf("b.png").c_str(), low);
    std::vector<uint8_t> b = ReadBytes("b.png");
    EXPECT_EQ(SniffImageFormat(b.data(), b.size()), ImageFormat::Png);
}

uint16_t TiffCompressionOf(const std::string &path) {
    // Clearing the handler keeps libtiff from printing errors; a file that cannot be opened yields
    // 0.
    TIFFSetErrorHandler(nullptr);
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return 0;
    uint16_t compression = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tif);
    return compression;
}

// Each case saves a pattern with one compression option, reads the tag back through libtiff and
// checks that the pixels survive; fax options on an 8-bit page and an unknown value such as 77
// both give an uncompressed file.
TEST_F(CodecOperationsTest, TiffCompressionOptions) {
    struct {
        int depth;
        int value;
        uint16_t expected;
    } cases[] = {
        {1, kTiffCompressionGroup4, COMPRESSION_CCITTFAX4},
        {1, kTiffCompressionGroup3, COMPRESSION_CCITTFAX3},
        {8, kTiffCompressionLzw, COMPRESSION_LZW},
        {24, kTiffCompressionLzw, COMPRESSION_LZW},
        {8, kTiffCompressionGroup4, COMPRESSION_NONE},  // fax needs bilevel pages
        {1, 77, COMPRESSION_NONE},
    };
    for (const auto &c : cases) {
        std::string name = "t" + std::to_string(c.depth) + "_" + std::to_string(c.value) + ".tif";
        CRawImage image = MakePattern(40, 30, c.depth);
        image.Save(PathOf(name).c_str(), MakeWriteOption(kWriteSelectTiffCompression, c.value));
        EXPECT_EQ(TiffCompressionOf(Narrow(name)), c.expected) << name;
        CRawImage back;
        ASSERT_TRUE(back.Load(PathOf(name).c_str())) << name;
        EXPECT_TRUE(SamePixels(image, back)) << name;
    }
}

// The direct codec picks JPEG or PNG from the option alone, ignoring the .bin extension; the
// option value 1 selects neither, returns 0 and writes nothing.
TEST_F(CodecOperationsTest, DirectCodecWritesJpegOrPngByOption) {
    CJpegBmpPngCodec general;
    CRawImage image = MakeSmooth(32, 16, 24);
    EXPECT_EQ(general.Write(image, PathOf("a.bin").c_str(), CJpegBmpPngCodec::kWriteJpeg), 1);
    std::vector<uint8_t> a = ReadBytes("a.bin");
    EXPECT_EQ(SniffImageFormat(a.data(), a.size()), ImageFormat::Jpeg);
    EXPECT_EQ(general.Write(image, PathOf("b.bin").c_str(), CJpegBmpPngCodec::kWritePng), 1);
    std::vector<uint8_t> b = ReadBytes("b.bin");
    EXPECT_EQ(SniffImageFormat(b.data(), b.size()), ImageFormat::Png);
    EXPECT_EQ(general.Write(image, PathOf("c.bin").c_str(), 1), 0);
    EXPECT_FALSE(Exists("c.bin"));

    // It reads only its own three formats.
    image.Save(PathOf("t.tif").c_str(), 0);
    CRawImage back;
    // A TIFF is outside its formats and reads as 0, while the PNG saved under .bin reads back
    // exactly.
    EXPECT_EQ(general.Read(back, PathOf("t.tif").c_str(), 0), 0);
    EXPECT_EQ(general.Read(back, PathOf("b.bin").c_str(), 0), 1);
    EXPECT_TRUE(SamePixels(image, back));
}

TEST_F(CodecOperationsTest, GetInfoReadsTheHeaderOnly) {
    // The 600 dpi given here has to come back from GetInfo for both axes.
    CRawImage image = MakePattern(123, 45, 1, 600);
    image.Save(PathOf("i.png").c_str(), 0);
    int w = 0, h = 0, bpp = 0, dx = 0, dy = 0;
    ASSERT_EQ(CAnyFormatCodec().GetInfo(PathOf("i.png").c_str(), &w, &h, &bpp, &dx, &dy), 1);
    EXPECT_EQ(w, 123);
    EXPECT_EQ(h, 45);
    EXPECT_EQ(bpp, 1);
    EXPECT_EQ(dx, 600);
    EXPECT_EQ(dy, 600);
    // Null outputs are allowed.
    EXPECT_EQ(CAnyFormatCodec().GetInfo(PathOf("i.png").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), 1);
}

// Layouts without a direct reader go through libtiff's RGBA reader, in bands
// that follow the strips and tiles.
TEST_F(CodecOperationsTest, TiffLayoutsOutsideTheDirectReaders) {
    // A 16-bit gray strip and a tiled RGB image with 16 by 16 tiles; 40 by 150 leaves the last
    // tile column (32 to 47) and tile row (144 to 159) partly outside the image.
    const int w = 40, h = 150;
    {
        TIFF *tif = TIFFOpen(Narrow("gray16.tif").c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);  // one strip
        std::vector<uint16_t> row(w);
        for (int y = 0; y < h; ++y) {
            // The pattern sits in the high byte of each 16-bit sample, so a reduction to 8 bits
            // keeps it; at x = 39, y = 149 the value 383 << 8 wraps to 0x7F00, whose high byte 127
            // equals 383 & 0xFF.
            for (int x = 0; x < w; ++x) row[x] = static_cast<uint16_t>((x * 6 + y) << 8);
            TIFFWriteScanline(tif, row.data(), y, 0);
        }
        TIFFClose(tif);
    }
    {
        TIFF *tif = TIFFOpen(Narrow("tiled.tif").c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
        std::vector<uint8_t> tile(16 * 16 * 3);
        for (int ty = 0; ty < h; ty += 16)
            for (int tx = 0; tx < w; tx += 16) {
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        uint8_t *p = tile.data() + (y * 16 + x) * 3;
                        p[0] = static_cast<uint8_t>(tx + x);  // red
                        p[1] = static_cast<uint8_t>(ty + y);  // green
                        p[2] = 7;                             // blue
                    }
                TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
            }
        TIFFClose(tif);
    }
    CRawImage gray, tiled;
    ASSERT_TRUE(gray.Load(PathOf("gray16.tif").c_str()));
    ASSERT_EQ(gray.bitsPerPixel, 24);
    for (int y : {0, 77, h - 1})
        for (int x : {0, 13, w - 1})
            EXPECT_EQ(gray.rows[y][3 * x + 1], (x * 6 + y) & 0xFF) << x << "," << y;
    ASSERT_TRUE(tiled.Load(PathOf("tiled.tif").c_str()));
    ASSERT_EQ(tiled.bitsPerPixel, 24);
    for (int y : {0, 77, h - 1})
        for (int x : {0, 13, w - 1}) {
            // Pixel bytes are blue, green, red, so byte 2 holds the red x and byte 1 the green y
            // written into the tiles.
            EXPECT_EQ(tiled.rows[y][3 * x + 2], x) << x << "," << y;
            EXPECT_EQ(tiled.rows[y][3 * x + 1], y) << x << "," << y;
            EXPECT_EQ(tiled.rows[y][3 * x], 7);
        }
}

// Writes pages of 10 by 4 gray pixels, all 0x80; TIFFWriteDirectory closes each page, so the next
// SetField calls describe a new one.
void WriteMultiPageTiff(const std::string &path, int pages) {
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    std::vector<uint8_t> row(10, 0x80);
    for (int p = 0; p < pages; ++p) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 10);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        for (int y = 0; y < 4; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// Writes frames of 8 by 8 pixels that all use index 1 of a black and white global colour map, so
// every decoded pixel is white.
void WriteAnimatedGif(const std::string &path, int frames) {
    int error = 0;
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    GifColorType colors[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject *map = GifMakeMapObject(2, colors);
    EGifPutScreenDesc(gif, 8, 8, 1, 0, map);
    std::vector<GifPixelType> line(8, 1);
    for (int f = 0; f < frames; ++f) {
        EGifPutImageDesc(gif, 0, 0, 8, 8, false, nullptr);
        for (int y = 0; y < 8; ++y) EGifPutLine(gif, line.data(), 8);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
}

TEST_F(CodecOperationsTest, FrameCountOfPagesAndAnimationsIsPrinted) {
    WriteMultiPageTiff(Narrow("pages.tif"), 3);
    WriteAnimatedGif(Narrow("anim.gif"), 4);
    MakePattern(8, 8, 8).Save(PathOf("one.png").c_str(), 0);
    CAnyFormatCodec codec;

    ::testing::internal::CaptureStdout();
    // GetFrameCount prints what it finds about a TIFF's dimensions to standard output, captured
    // here to check those lines along with the count of 3.
    int pages = codec.GetFrameCount(PathOf("pages.tif").c_str());
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(pages, 3);
    EXPECT_NE(printed.find("The number of dimensions is 1.\n"), std::string::npos);
    EXPECT_NE(printed.find("The first (and only) dimension ID is "), std::string::npos);
    EXPECT_NE(printed.find("The number of frames in that dimension is 3.\n"), std::string::npos);

    ::testing::internal::CaptureStdout();
    // Output of these calls is captured only to keep it out of the test log and is then discarded.
    EXPECT_EQ(codec.GetFrameCount(PathOf("anim.gif").c_str()), 4);
    EXPECT_EQ(codec.GetFrameCount(PathOf("one.png").c_str()), 1);
    EXPECT_EQ(codec.GetFrameCount(PathOf("missing.png").c_str()), 0);
    ::testing::internal::GetCapturedStdout();

    // The first page and the first frame are what Load reads.
    CRawImage page, frame;
    EXPECT_TRUE(page.Load(PathOf("pages.tif").c_str()));
    EXPECT_EQ(page.bitsPerPixel, 8);
    EXPECT_EQ(page.rows[3][9], 0x80);
    EXPECT_TRUE(frame.Load(PathOf("anim.gif").c_str()));
    EXPECT_EQ(frame.rows[7][7], 255);
}

TEST_F(CodecOperationsTest, ReadResizedScalesAndRejectsBadSizes) {
    CRawImage image = MakePattern(40, 20, 24);
    image.Save(PathOf("r.png").c_str(), 0);
    CRawImage small;
    CAnyFormatCodec codec;
    // Halving 40 by 20 to 20 by 10 maps each target pixel to the source pixel at twice its
    // coordinates, as the check of (7, 5) against (14, 10) shows.
    ASSERT_EQ(codec.ReadResized(small, PathOf("r.png").c_str(), 20, 10), 1);
    EXPECT_EQ(small.width, 20);
    EXPECT_EQ(small.height, 10);
    EXPECT_EQ(small.rows[5][3 * 7], image.rows[10][3 * 14]);
    // Zero or negative sides and a size far beyond the source all return 0.
    for (auto size : {std::pair<int, int>{0, 10}, {-5, 10}, {10, -1}, {200000, 200000}})
        EXPECT_EQ(codec.ReadResized(small, PathOf("r.png").c_str(), size.first, size.second), 0);
}

// A two-component codestream: OpenJPEG reads it, the card reader does not.
std::vector<uint8_t> TwoComponentCodestream() {
    // Two 16 by 16 components of 8-bit samples, each holding a ramp from 0 to 255, encoded as a
    // raw J2K codestream.
    opj_image_cmptparm_t params[2];
    std::memset(params, 0, sizeof(params));
    for (auto &p : params) {
        p.dx = p.dy = 1;
        p.w = p.h = 16;
        p.prec = 8;
    }
    opj_image_t *image = opj_image_create(2, params, OPJ_CLRSPC_UNSPECIFIED);
    image->x1 = image->y1 = 16;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i) image->comps[c].data[i] = i & 0xFF;
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    // A rate of 0 with distortion allocation asks OpenJPEG for a single lossless layer.
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = 2;
    opj_codec_t *codec = opj_create_compress(OPJ_CODEC_J2K);
    char name[] = "/tmp/kxcodec-2c-XXXXXX";
    // OpenJPEG writes through a file stream, so the codestream goes to a temporary file that is
    // read back and removed.
    int fd = mkstemp(name);
    close(fd);
    opj_stream_t *stream = opj_stream_create_default_file_stream(name, OPJ_FALSE);
    opj_setup_encoder(codec, &parameters, image);
    opj_start_compress(codec, image, stream);
    opj_encode(codec, stream);
    opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove(name);
    return bytes;
}

TEST(J2kReaderTest, FailuresCarryTheirReason) {
    std::string error;
    ImageHeader header;
    CRawImage image;
    std::vector<uint8_t> two = TwoComponentCodestream();
    // A codestream this short would mean the encoder failed, which would make the checks below
    // meaningless.
    ASSERT_GT(two.size(), 20u);
    // The decoder refuses the two-component image with its own message rather than a decode
    // failure.
    EXPECT_FALSE(DecodeJ2k(two.data(), two.size(), false, &image, header, &error));
    EXPECT_EQ(error, "wrong frame!");

    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodeJ2k(MakeSmooth(32, 32, 24), good));
    // Half of a valid codestream reaches the decoder and fails there, with the decode message.
    std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    EXPECT_FALSE(DecodeJ2k(cut.data(), cut.size(), false, &image, header, &error));
    EXPECT_EQ(error, "failed to decode J2K image!");

    EXPECT_TRUE(DecodeJ2k(good.data(), good.size(), false, &image, header, &error));
    EXPECT_TRUE(error.empty());
    // The decoded image reports 300 dpi, the resolution MakeSmooth gives its images.
    EXPECT_EQ(image.xDpi, 300);
}

TEST(J2kReaderTest, TinyImagesEncodeWithFewerLevels) {
    // Sizes down to 1 pixel and around 32 must encode and decode back to the same width and
    // height, with heights 3 larger so the sides differ.
    for (int size : {1, 2, 7, 31, 33}) {
        std::vector<uint8_t> bytes;
        CRawImage image = MakeSmooth(size, size + 3, 8);
        ASSERT_TRUE(EncodeJ2k(image, bytes)) << size;
        CRawImage back;
        ImageHeader header;
        ASSERT_TRUE(DecodeJ2k(bytes.data(), bytes.size(), false, &back, header)) << size;
        EXPECT_EQ(back.width, size);
        EXPECT_EQ(back.height, size + 3);
    }
}

}  // namespace
