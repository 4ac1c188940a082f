// TIFF through libtiff over memory streams. Bilevel, gray and RGB strips are
// read directly; every other layout goes through libtiff's RGBA reader.
#include <algorithm>
#include <cstring>
#include <memory>

#include <tiffio.h>

#include "image/RawImage.h"
#include "image/codec/ImageCodec.h"
#include "image/codec/FormatCodecs.h"

namespace {

// No single libtiff buffer (strips, tiles, tag arrays) may exceed this.
constexpr tmsize_t kMaxTiffAlloc = 256 * 1024 * 1024;
// Smallest band ReadThroughRgba asks for. It is raised to a multiple of the strip or tile height.
constexpr uint32_t kRgbaChunkRows = 64;

// A growable in-memory file for libtiff: reading uses a fixed buffer,
// writing appends to a vector.
struct TiffStream {
    // Source bytes when reading; unused when sink is set.
    const uint8_t *data = nullptr;
    // Target when writing. While it is set, StreamRead also reads from its contents, so libtiff
    // can read back what it wrote.
    std::vector<uint8_t> *sink = nullptr;
    // Logical file end: the input size when reading, the furthest byte written when writing.
    uint64_t size = 0;
    uint64_t offset = 0;
};

// Never fails. Near the end it returns fewer bytes, and past the end 0. Example: size 100, offset
// 90, length 20 copies 10.
tmsize_t StreamRead(thandle_t handle, void *buffer, tmsize_t length) {
    auto *s = static_cast<TiffStream *>(handle);
    if (length <= 0 || s->offset >= s->size) return 0;
    uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(length), s->size - s->offset);
    const uint8_t *from = s->sink ? s->sink->data() : s->data;
    std::memcpy(buffer, from + s->offset, static_cast<size_t>(n));
    s->offset += n;
    return static_cast<tmsize_t>(n);
}

// Refuses in read mode. A write ending past the vector grows it, and resize zero-fills any gap
// left by an earlier seek. The end offset is capped at four times kMaxImageFileBytes.
tmsize_t StreamWrite(thandle_t handle, void *buffer, tmsize_t length) {
    auto *s = static_cast<TiffStream *>(handle);
    if (!s->sink || length < 0) return -1;
    uint64_t end = s->offset + static_cast<uint64_t>(length);
    if (end > static_cast<uint64_t>(kMaxImageFileBytes) * 4) return -1;
    if (end > s->sink->size()) s->sink->resize(static_cast<size_t>(end));
    std::memcpy(s->sink->data() + s->offset, buffer, static_cast<size_t>(length));
    s->offset = end;
    s->size = std::max<uint64_t>(s->size, end);
    return length;
}

// Any whence other than SEEK_CUR or SEEK_END is measured from 0.
toff_t StreamSeek(thandle_t handle, toff_t offset, int whence) {
    auto *s = static_cast<TiffStream *>(handle);
    uint64_t base = whence == SEEK_CUR ? s->offset : whence == SEEK_END ? s->size : 0;
    uint64_t target = base + offset;
    // Writers may seek past the end; readers never get beyond it.
    if (!s->sink && target > s->size) target = s->size;
    s->offset = target;
    return target;
}

int StreamClose(thandle_t) { return 0; }
// Reports the logical end, the same value SEEK_END uses.
toff_t StreamSize(thandle_t handle) { return static_cast<TiffStream *>(handle)->size; }
// Reading maps the buffer itself, as libtiff maps files: strips are then used
// in place and byte counts are checked against the whole file.
int StreamMap(thandle_t handle, void **base, toff_t *size) {
    auto *s = static_cast<TiffStream *>(handle);
    // Write mode, or no buffer, reports no mapping, so libtiff falls back to StreamRead.
    if (s->sink || !s->data) return 0;
    *base = const_cast<uint8_t *>(s->data);
    *size = s->size;
    return 1;
}
void StreamUnmap(thandle_t, void *, toff_t) {}

// Swallows every error and warning message; failures show up only through return values.
int SilentHandler(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// Closing the handle through TIFFClose lets libtiff finish any pending output into the stream.
struct TiffCloser {
    void operator()(TIFF *tif) const {
        if (tif) TIFFClose(tif);
    }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Every handle opened here has the per-allocation cap and silent handlers. A null result,
// including for a buffer libtiff does not accept as TIFF, makes callers fail.
TiffPtr OpenStream(TiffStream &stream, const char *mode) {
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options, SilentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, SilentHandler, nullptr);
    TIFF *tif = TIFFClientOpenExt("memory", mode, &stream, StreamRead, StreamWrite, StreamSeek,
                                  StreamClose, StreamSize, StreamMap, StreamUnmap, options);
    TIFFOpenOptionsFree(options);
    return TiffPtr(tif);
}

// Generic means any layout the direct scanline path does not cover; it is read through libtiff's
// RGBA reader.
enum class TiffLayout { Bilevel, Gray, GrayPalette, Rgb, Generic };

struct TiffPlan {
    TiffLayout layout = TiffLayout::Generic;
    bool invert = false;  // file samples whose meaning is the opposite of the image's
    // Colormap entries reduced to their high bytes; filled only for 8-bit palette files.
    PaletteColor palette[256];
    int paletteSize = 0;
};

// Fills size, resolution and depth in the header, and fails only when the size tags are missing or
// not acceptable. Layouts the direct path cannot read are set to Generic, not refused.
bool PlanLayout(TIFF *tif, ImageHeader &header, TiffPlan &plan) {
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return false;
    if (!IsAcceptableSize(width, height)) return false;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);

    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t unit = RESUNIT_INCH;
    float resX = 0, resY = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // With no photometric tag, three or more samples are taken as RGB, anything else as
    // min-is-white.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resX) &&
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &resY) && unit != RESUNIT_NONE) {
        // Centimetre resolutions become inches. Example: 118.11 per cm gives 299.999 + 0.5,
        // truncated to 300.
        double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        // Bounds are checked before the float is converted to int.
        if (resX > 0 && resX < 1e6f && resY > 0 && resY < 1e6f) {
            header.xDpi = static_cast<int>(resX * scale + 0.5);
            header.yDpi = static_cast<int>(resY * scale + 0.5);
            header.dpiKnown = header.xDpi > 0 && header.yDpi > 0;
        }
    }

    // Only untiled, contiguous strips are read line by line. Tiled or planar files go to Generic
    // whatever their samples.
    bool strips = !TIFFIsTiled(tif) && planar == PLANARCONFIG_CONTIG;
    plan.layout = TiffLayout::Generic;
    if (strips && samples == 1 && bits == 1 &&
        (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK)) {
        plan.layout = TiffLayout::Bilevel;
        // Image bit 1 is black. Min-is-white already uses 1 for black; min-is-black needs a flip.
        plan.invert = photometric == PHOTOMETRIC_MINISBLACK;
    } else if (strips && samples == 1 && bits == 8 &&
               (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK)) {
        plan.layout = TiffLayout::Gray;
        // For 8-bit, image 0 is black. Min-is-white stores 0 as white, so bytes are flipped: 0
        // becomes 255.
        plan.invert = photometric == PHOTOMETRIC_MINISWHITE;
    } else if (strips && samples == 1 && bits == 8 && photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        // An 8-bit colormap holds 256 entries of 16 bits; the top byte of each is kept. A palette
        // with any non-gray entry stays Generic.
        if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) && r && g && b) {
            for (int i = 0; i < 256; ++i)
                plan.palette[i] = PaletteColor{static_cast<uint8_t>(r[i] >> 8),
                                               static_cast<uint8_t>(g[i] >> 8),
                                               static_cast<uint8_t>(b[i] >> 8)};
            plan.paletteSize = 256;
            if (IsGrayPalette(plan.palette, 256)) plan.layout = TiffLayout::GrayPalette;
        }
    } else if (strips && samples == 3 && bits == 8 && photometric == PHOTOMETRIC_RGB) {
        plan.layout = TiffLayout::Rgb;
    }
    // Bilevel gives 1, the two gray layouts 8, and Rgb and Generic 24.
    header.bitsPerPixel = plan.layout == TiffLayout::Bilevel ? 1
                          : (plan.layout == TiffLayout::Gray || plan.layout == TiffLayout::GrayPalette)
                              ? 8
                              : 24;
    return true;
}

// Reads the layouts PlanLayout chose for strips, one scanline at a time into a scratch line,
// converting into the image's terms.
bool ReadScanlines(TIFF *tif, const TiffPlan &plan, CRawImage &image) {
    tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes <= 0 || lineBytes > kMaxTiffAlloc) return false;
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    size_t usable = 0;
    switch (plan.layout) {
    case TiffLayout::Bilevel: usable = static_cast<size_t>(image.width + 7) / 8; break;
    case TiffLayout::Rgb: usable = static_cast<size_t>(image.width) * 3; break;
    default: usable = static_cast<size_t>(image.width); break;
    }
    // Refuses when libtiff's scanline is shorter than the bytes taken from it per row.
    if (line.size() < usable) return false;
    for (int y = 0; y < image.height; ++y) {
        if (TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) return false;
        uint8_t *dst = image.rows[y];
        const uint8_t *src = line.data();
        switch (plan.layout) {
        case TiffLayout::Bilevel:
        case TiffLayout::Gray:
            // Bilevel copies whole bytes, trailing bits included; ClearRowPadding after the loop
            // clears them.
            for (size_t i = 0; i < usable; ++i) dst[i] = plan.invert ? static_cast<uint8_t>(~src[i]) : src[i];
            break;
        case TiffLayout::GrayPalette:
            for (size_t i = 0; i < usable; ++i) dst[i] = GrayOf(plan.palette[src[i]]);
            break;
        case TiffLayout::Rgb:
            for (int x = 0; x < image.width; ++x) {
                // File order is red, green, blue; the image stores blue, green, red.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
            break;
        case TiffLayout::Generic:
            // Generic never reaches here through DecodeTiff, which sends it to ReadThroughRgba.
            return false;
        }
    }
    ClearRowPadding(image);
    return true;
}

// Any photometric libtiff understands, a band of rows at a time.
bool ReadThroughRgba(TIFF *tif, CRawImage &image) {
    char message[1024] = {0};
    // Refuses layouts libtiff's RGBA reader cannot convert before any state is set up.
    if (!TIFFRGBAImageOK(tif, message)) return false;
    TIFFRGBAImage rgba;
    std::memset(&rgba, 0, sizeof(rgba));
    if (!TIFFRGBAImageBegin(&rgba, tif, 0, message)) return false;
    // Top-left orientation makes the raster's first row the band's top row, matching
    // image.rows[top + r].
    rgba.req_orientation = ORIENTATION_TOPLEFT;
    // The reader's size must match the header already allocated; otherwise nothing is read and
    // false is returned after End.
    bool ok = rgba.width == static_cast<uint32_t>(image.width) &&
              rgba.height == static_cast<uint32_t>(image.height);
    // Bands follow the strips (or tile rows): a band that cut a strip would
    // decode that strip again for every band.
    uint32_t unit = 0;
    if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    // Examples: rows per strip 16 gives 64; 48 gives 64, rounded up to 96; a missing tile length
    // (0) gives 64. A default rows-per-strip larger than the image is cut to the height below.
    uint32_t bandRows = std::max(kRgbaChunkRows, unit);
    if (unit > 0 && bandRows % unit != 0) bandRows += unit - bandRows % unit;
    bandRows = std::min<uint32_t>(bandRows, static_cast<uint32_t>(image.height));
    std::vector<uint32_t> band;
    if (ok) band.resize(static_cast<size_t>(image.width) * bandRows);
    for (uint32_t top = 0; ok && top < static_cast<uint32_t>(image.height); top += bandRows) {
        uint32_t rows = std::min<uint32_t>(bandRows, image.height - top);
        rgba.row_offset = static_cast<int>(top);
        rgba.col_offset = 0;
        // Pixels the reader leaves unwritten stay white.
        std::fill(band.begin(), band.end(), 0xFFFFFFFFu);
        if (!TIFFRGBAImageGet(&rgba, band.data(), static_cast<uint32_t>(image.width), rows)) {
            ok = false;
            break;
        }
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t *src = band.data() + static_cast<size_t>(r) * image.width;
            uint8_t *dst = image.rows[top + r];
            for (int x = 0; x < image.width; ++x) {
                // The packed value is split with libtiff's accessors into blue, green, red order;
                // alpha is dropped.
                dst[3 * x] = static_cast<uint8_t>(TIFFGetB(src[x]));
                dst[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(src[x]));
                dst[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(src[x]));
            }
        }
    }
    // Called on every path after a successful Begin, including a failed band.
    TIFFRGBAImageEnd(&rgba);
    return ok;
}

// Both values must be positive; they are written as dots per inch.
void SetResolution(TIFF *tif, const CRawImage &image) {
    if (image.xDpi <= 0 || image.yDpi <= 0) return;
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(image.xDpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(image.yDpi));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

}  // namespace

// Only the first directory is decoded. A null image returns after the header is filled, without
// reading pixels.
bool DecodeTiff(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    if (!data || size < 8) return false;
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    TiffPtr tif = OpenStream(stream, "r");
    if (!tif) return false;
    TiffPlan plan;
    if (!PlanLayout(tif.get(), header, plan)) return false;
    if (!image) return true;
    if (!AllocateDecoded(*image, header)) return false;
    if (plan.layout == TiffLayout::Generic) return ReadThroughRgba(tif.get(), *image);
    return ReadScanlines(tif.get(), plan, *image);
}

// Returns 0 for null, short or unopenable data.
int CountTiffPages(const uint8_t *data, size_t size) {
    if (!data || size < 8) return 0;
    TiffStream stream;
    stream.data = data;
    stream.size = size;
    TiffPtr tif = OpenStream(stream, "r");
    if (!tif) return 0;
    return static_cast<int>(TIFFNumberOfDirectories(tif.get()));
}

bool EncodeTiff(const CRawImage &image, TiffCompression compression, std::vector<uint8_t> &out) {
    out.clear();
    if (image.IsEmpty() || image.width <= 0 || image.height <= 0) return false;
    int depth = image.bitsPerPixel;
    if (depth != 1 && depth != 8 && depth != 24) return false;
    // Fax compressions only exist for bilevel pages.
    if ((compression == TiffCompression::Group3 || compression == TiffCompression::Group4) &&
        depth != 1)
        compression = TiffCompression::None;

    TiffStream stream;
    stream.sink = &out;
    bool ok = false;
    {
        // The handle closes at the end of this block, before out is sized, so anything written
        // while closing is already in out.
        TiffPtr tif = OpenStream(stream, "w");
        if (!tif) return false;
        TIFF *t = tif.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, depth == 1 ? 1 : 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, depth == 24 ? 3 : 1);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // Bilevel pages keep 1 for black, the fax convention.
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                     depth == 1 ? PHOTOMETRIC_MINISWHITE
                                : depth == 8 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        uint16_t scheme = COMPRESSION_NONE;
        switch (compression) {
        case TiffCompression::Lzw: scheme = COMPRESSION_LZW; break;
        case TiffCompression::Group3: scheme = COMPRESSION_CCITTFAX3; break;
        case TiffCompression::Group4: scheme = COMPRESSION_CCITTFAX4; break;
        case TiffCompression::None: break;
        }
        TIFFSetField(t, TIFFTAG_COMPRESSION, scheme);
        if (scheme == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
        // With 0 as the request, libtiff picks the rows per strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        SetResolution(t, image);
        tmsize_t lineBytes = TIFFScanlineSize(t);
        size_t rowBytes = depth == 1 ? static_cast<size_t>(image.width + 7) / 8
                                     : static_cast<size_t>(image.width) * (depth / 8);
        // libtiff's scanline size must equal the bytes copied per row, or the rows written would
        // not match the tags.
        if (lineBytes <= 0 || static_cast<size_t>(lineBytes) != rowBytes) return false;
        std::vector<uint8_t> line(rowBytes);
        ok = true;
        for (int y = 0; ok && y < image.height; ++y) {
            const uint8_t *src = image.rows[y];
            if (depth == 24) {
                for (int x = 0; x < image.width; ++x) {
                    line[3 * x] = src[3 * x + 2];
                    line[3 * x + 1] = src[3 * x + 1];
                    line[3 * x + 2] = src[3 * x];
                }
            } else {
                // 1-bit rows go out unchanged, since image 1 (black) matches the min-is-white
                // photometric set above.
                std::memcpy(line.data(), src, rowBytes);
            }
            ok = TIFFWriteScanline(t, line.data(), static_cast<uint32_t>(y), 0) >= 0;
        }
        // Writes the directory that makes the page readable; a failure here fails the encode.
        if (ok) ok = TIFFWriteDirectory(t) != 0;
    }
    if (!ok) {
        out.clear();
        return false;
    }
    // out is set to the logical end the stream tracked; an empty result counts as failure.
    out.resize(static_cast<size_t>(stream.size));
    return !out.empty();
}
