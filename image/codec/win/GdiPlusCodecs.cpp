// JPEG, PNG, TIFF and GIF through the platform imaging library (GDI+ flat
// interface), from and to memory. The decoded pixels follow the same rules as
// everywhere: 1-bit for two-level gray palettes, 8-bit for gray, 24-bit blue,
// green, red otherwise, transparency laid on white. Sizes are checked before
// any pixels are decoded, and a file cut short is refused, as the library
// codecs elsewhere refuse it.
#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "image/RawImage.h"
#include "image/codec/ImageCodec.h"
#include "image/codec/FormatCodecs.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// GDI+ is started once, on first use, and left running: shutting it down from
// a library's unload is not allowed.
bool EnsureGdiPlus() {
    // The lambda runs once (function-local static), and its result is kept. A failed start is also
    // remembered, and later calls fail without retrying. The token is dropped because shutdown is
    // never called.
    static const bool started = [] {
        GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return GdiplusStartup(&token, &input, nullptr) == Ok;
    }();
    return started;
}

struct ReleaseStream {
    void operator()(IStream *s) const {
        if (s) s->Release();
    }
};
using StreamPtr = std::unique_ptr<IStream, ReleaseStream>;

struct DisposeImage {
    void operator()(GpBitmap *b) const {
        if (b) GdipDisposeImage(b);
    }
};
using BitmapPtr = std::unique_ptr<GpBitmap, DisposeImage>;

// Big-endian reads, as JPEG and PNG store their numbers.
uint16_t Be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Walks the JPEG segments to the first scan: the JFIF density, and whether
// an end-of-image marker follows the compressed data.
bool InspectJpeg(const uint8_t *d, size_t n, ImageHeader &header, int &components) {
    // Must start with the start-of-image marker FF D8.
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t at = 2;
    while (at + 4 <= n) {
        if (d[at] != 0xFF) return false;
        const uint8_t marker = d[at + 1];
        // FF fill bytes between segments are skipped one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // The length counts its own two bytes, and the whole segment must lie inside the buffer.
        const size_t length = Be16(d + at + 2);
        if (length < 2 || at + 2 + length > n) return false;
        // Start-of-frame markers C0..CF, leaving out C4, C8 and CC. Their payload holds precision
        // at +4, height at +5, width at +7 and components at +9; a length of at least 8 keeps +9
        // inside the segment.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                           marker != 0xCC;
        // The declared size is refused here, before the platform decoder
        // allocates anything for it.
        if (frame && (length < 8 || !IsAcceptableSize(Be16(d + at + 7), Be16(d + at + 5))))
            return false;
        if (frame) components = d[at + 9];
        // JFIF APP0: the five bytes "JFIF\0", version, then the unit at +11 and densities at +12
        // and +14. Unit 1 is per inch and 2 is per cm. Example: 118 per cm gives 299.72 + 0.5,
        // truncated to 300. Unit 0 gives no resolution.
        if (marker == 0xE0 && length >= 16 && std::memcmp(d + at + 4, "JFIF", 5) == 0) {
            const int unit = d[at + 11], x = Be16(d + at + 12), y = Be16(d + at + 14);
            auto dpi = [unit](int density) {
                if (density <= 0) return 0;
                if (unit == 1) return density;
                if (unit == 2) return static_cast<int>(density * 2.54 + 0.5);
                return 0;
            };
            header.xDpi = dpi(x);
            header.yDpi = dpi(y);
            header.dpiKnown = header.xDpi > 0 && header.yDpi > 0;
        }
        at += 2 + length;
        // Stops after the start-of-scan segment header, with at pointing to the compressed data.
        if (marker == 0xDA) break;
    }
    // The decoder would fill a cut file with gray; a card read from such a
    // file is not the card.
    for (size_t i = at; i + 1 < n; ++i)
        if (d[i] == 0xFF && d[i + 1] == 0xD9) return true;
    // No FF D9 after the scan header means the file is refused.
    return false;
}

// Walks the PNG chunks: all inside the file, ending with IEND; the pHYs density.
bool InspectPng(const uint8_t *d, size_t n, ImageHeader &header) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n < 8 || std::memcmp(d, kSignature, 8) != 0) return false;
    // IHDR comes first; its size is refused before the platform decoder sees it.
    if (n < 33 || std::memcmp(d + 12, "IHDR", 4) != 0 ||
        !IsAcceptableSize(int64_t(Be32(d + 16)), int64_t(Be32(d + 20))))
        return false;
    size_t at = 8;
    while (at + 12 <= n) {
        const uint32_t length = Be32(d + at);
        // Compared as length > n - at - 12, which cannot overflow the way at + 12 + length could.
        // at + 12 <= n keeps the subtraction from wrapping.
        if (length > n - at - 12) return false;
        const uint8_t *type = d + at + 4;
        // A 9-byte pHYs holds x and y per unit, then the unit byte at +16; 1 means per metre.
        if (std::memcmp(type, "pHYs", 4) == 0 && length == 9 && d[at + 16] == 1) {
            header.xDpi = DpiFromDotsPerMetre(Be32(d + at + 8));
            header.yDpi = DpiFromDotsPerMetre(Be32(d + at + 12));
            header.dpiKnown = header.xDpi > 0 && header.yDpi > 0;
        }
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        at += 12 + length;
    }
    return false;
}

// Size of the first TIFF page from its directory, refused before the platform
// decoder sees it; a file whose first directory cannot be read is refused too.
bool TiffSizeAcceptable(const uint8_t *d, size_t n) {
    // The byte order mark decides how u16 and u32 read every later field.
    if (n < 8 || !((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M'))) return false;
    const bool little = d[0] == 'I';
    auto u16 = [&](size_t at) { return little ? uint32_t(d[at] | d[at + 1] << 8) : uint32_t(Be16(d + at)); };
    auto u32 = [&](size_t at) { return little ? (u16(at) | u16(at + 2) << 16) : Be32(d + at); };
    const size_t ifd = u32(4);
    // The first directory's entry count must lie inside the file.
    if (ifd < 8 || ifd > n - 2) return false;
    const size_t entries = u16(ifd);
    // All entries of 12 bytes must fit after the count. Example: n = 100 and ifd = 8 allow at most
    // (100 - 8 - 2) / 12 = 7.
    if (entries > (n - ifd - 2) / 12) return false;
    int64_t width = -1, height = -1;
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + 12 * i;
        const uint32_t tag = u16(at), type = u16(at + 2);
        if (tag != 256 && tag != 257) continue;
        // Tag 256 is width and 257 is length. SHORT (3) and LONG (4) values are read from the
        // entry itself; any other type, or a missing tag, leaves -1.
        const int64_t value = type == 3 ? u16(at + 8) : type == 4 ? u32(at + 8) : -1;
        (tag == 256 ? width : height) = value;
    }
    return IsAcceptableSize(width, height);
}

// Reads a rational property as numerator / denominator. The item arrives as a PropertyItem header
// followed by its value, with the whole buffer bounded to 4096 bytes. Example: 300 and 1 give
// 300.0; a zero denominator or a non-rational type is refused.
bool RationalProperty(GpBitmap *bitmap, PROPID id, double &value) {
    UINT size = 0;
    if (GdipGetPropertyItemSize(bitmap, id, &size) != Ok || size < sizeof(PropertyItem) + 8 ||
        size > 4096)
        return false;
    std::vector<uint8_t> buf(size);
    auto *item = reinterpret_cast<PropertyItem *>(buf.data());
    if (GdipGetPropertyItem(bitmap, id, size, item) != Ok || !item->value || item->length < 8)
        return false;
    uint32_t parts[2];
    std::memcpy(parts, item->value, 8);
    if (item->type != PropertyTagTypeRational || parts[1] == 0) return false;
    value = double(parts[0]) / double(parts[1]);
    return true;
}

// Resolution of a TIFF from its tags; nothing when the tags are absent.
void TiffResolution(GpBitmap *bitmap, ImageHeader &header) {
    double x = 0, y = 0;
    if (!RationalProperty(bitmap, PropertyTagXResolution, x) ||
        !RationalProperty(bitmap, PropertyTagYResolution, y))
        return;
    // Without a unit tag, 2 (inch) is assumed; 3 is centimetre and is scaled by 2.54.
    int unit = 2;
    UINT size = 0;
    if (GdipGetPropertyItemSize(bitmap, PropertyTagResolutionUnit, &size) == Ok &&
        size >= sizeof(PropertyItem) + 2 && size <= 4096) {
        std::vector<uint8_t> buf(size);
        auto *item = reinterpret_cast<PropertyItem *>(buf.data());
        if (GdipGetPropertyItem(bitmap, PropertyTagResolutionUnit, size, item) == Ok &&
            item->value && item->length >= 2) {
            uint16_t u;
            std::memcpy(&u, item->value, 2);
            unit = u;
        }
    }
    if (unit == 1) return;  // no absolute unit
    const double scale = unit == 3 ? 2.54 : 1.0;
    if (x * scale > 0 && x * scale < 1e6 && y * scale > 0 && y * scale < 1e6) {
        header.xDpi = static_cast<int>(x * scale + 0.5);
        header.yDpi = static_cast<int>(y * scale + 0.5);
        header.dpiKnown = header.xDpi > 0 && header.yDpi > 0;
    }
}

StreamPtr StreamOver(const uint8_t *data, size_t size) {
    // Null, empty, oversized, or too large for a UINT length gives no stream.
    if (!data || size == 0 || size > kMaxImageFileBytes || size > UINT_MAX) return nullptr;
    return StreamPtr(SHCreateMemStream(data, static_cast<UINT>(size)));
}

// The palette of an indexed image, or false when it has none.
bool ReadPalette(GpBitmap *bitmap, std::vector<PaletteColor> &palette) {
    palette.clear();
    INT size = 0;
    if (GdipGetImagePaletteSize(bitmap, &size) != Ok || size < int(sizeof(ColorPalette)))
        return false;
    std::vector<uint8_t> buf(static_cast<size_t>(size));
    auto *pal = reinterpret_cast<ColorPalette *>(buf.data());
    if (GdipGetImagePalette(bitmap, pal, size) != Ok) return false;
    // The number of entries the returned buffer really holds. Count must fit within it and within
    // 256.
    const size_t room = (static_cast<size_t>(size) - offsetof(ColorPalette, Entries)) / sizeof(ARGB);
    if (pal->Count == 0 || pal->Count > 256 || pal->Count > room) return false;
    for (UINT i = 0; i < pal->Count; ++i) {
        const ARGB c = pal->Entries[i];
        // A palette with any entry not fully opaque is refused, so the image falls back to Color
        // and CopyColor lays it on white.
        if (((c >> 24) & 0xFF) != 0xFF) return false;  // transparency: read as colour
        palette.push_back(PaletteColor{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    return true;
}

// GrayFromColor is a one-component JPEG read through ARGB, keeping a single channel at 8 bits.
enum class Layout { Bilevel, GrayPalette, Color, GrayFromColor };

// What the file's own header says the pixels are, where the platform decoder
// would say otherwise.
struct DecodeRules {
    bool grayFile = false;      // one-component JPEG: 8-bit, whatever the decoder hands out
    bool allowBilevel = true;   // GIF keeps two-level gray palettes as 8-bit
};

bool CopyIndexed(GpBitmap *bitmap, PixelFormat format, const std::vector<PaletteColor> &palette,
                 Layout layout, CRawImage &image) {
    BitmapData data{};
    GpRect rect(0, 0, image.width, image.height);
    // Locked in the file's own indexed format, so raw indices are read and mapped through the
    // palette here.
    if (GdipBitmapLockBits(bitmap, &rect, ImageLockModeRead, format, &data) != Ok) return false;
    const int bits = format == PixelFormat1bppIndexed ? 1 : format == PixelFormat4bppIndexed ? 4 : 8;
    for (int y = 0; y < image.height; ++y) {
        const auto *src = static_cast<const uint8_t *>(data.Scan0) + ptrdiff_t(y) * data.Stride;
        uint8_t *dst = image.rows[y];
        if (layout == Layout::Bilevel) std::memset(dst, 0, static_cast<size_t>(image.rowStride));
        for (int x = 0; x < image.width; ++x) {
            size_t index;
            // 1-bit indices are packed most significant bit first, and 4-bit ones high nibble
            // first. Example: 4-bit x = 5 reads the low nibble of byte 2; 1-bit x = 10 reads bit 5
            // of byte 1.
            if (bits == 1) index = (src[x >> 3] >> (7 - (x & 7))) & 1;
            else if (bits == 4) index = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
            else index = src[x];
            // An index beyond the palette takes a default-constructed colour.
            const PaletteColor c = index < palette.size() ? palette[index] : PaletteColor{};
            if (layout == Layout::Bilevel) {
                // The row, padding included, was zeroed above; dark entries (gray below 128) set
                // the bit, so 1 means black.
                if (GrayOf(c) < 128) dst[x >> 3] |= BitMask(x);
            } else {
                dst[x] = GrayOf(c);
            }
        }
    }
    GdipBitmapUnlockBits(bitmap, &data);
    return true;
}

// Everything else through 32-bit ARGB, laid on white; gray files keep one channel.
bool CopyColor(GpBitmap *bitmap, CRawImage &image, bool gray) {
    BitmapData data{};
    GpRect rect(0, 0, image.width, image.height);
    if (GdipBitmapLockBits(bitmap, &rect, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok)
        return false;
    for (int y = 0; y < image.height; ++y) {
        const auto *src = static_cast<const uint8_t *>(data.Scan0) + ptrdiff_t(y) * data.Stride;
        uint8_t *dst = image.rows[y];
        for (int x = 0; x < image.width; ++x) {
            const uint8_t *p = src + 4 * x;  // blue, green, red, alpha
            const int a = p[3];
            if (gray) {
                // Each channel is laid on white with rounding. Example: c = 0, a = 128 gives (0 +
                // 32385 + 127) / 255 = 127. The gray path uses the green channel only.
                dst[x] = static_cast<uint8_t>((p[1] * a + 255 * (255 - a) + 127) / 255);
                continue;
            }
            for (int k = 0; k < 3; ++k)
                dst[3 * x + k] = static_cast<uint8_t>((p[k] * a + 255 * (255 - a) + 127) / 255);
        }
    }
    GdipBitmapUnlockBits(bitmap, &data);
    return true;
}

bool IsGray(const std::vector<PaletteColor> &palette) {
    // An empty palette is not gray.
    return !palette.empty() && IsGrayPalette(palette.data(), palette.size());
}

bool DecodeWithGdiPlus(const uint8_t *data, size_t size, const GUID &expected, CRawImage *image,
                       ImageHeader &header, DecodeRules rules = DecodeRules()) {
    if (!EnsureGdiPlus()) return false;
    StreamPtr stream = StreamOver(data, size);
    if (!stream) return false;
    GpBitmap *raw = nullptr;
    if (GdipCreateBitmapFromStream(stream.get(), &raw) != Ok || !raw) return false;
    BitmapPtr bitmap(raw);
    GUID format{};
    // The decoder's detected format must be the one asked for, so bytes of another format handed
    // to DecodeJpeg are refused.
    if (GdipGetImageRawFormat(bitmap.get(), &format) != Ok || format != expected) return false;
    UINT width = 0, height = 0;
    if (GdipGetImageWidth(bitmap.get(), &width) != Ok ||
        GdipGetImageHeight(bitmap.get(), &height) != Ok ||
        !IsAcceptableSize(int64_t(width), int64_t(height)))
        return false;
    PixelFormat pixelFormat = 0;
    if (GdipGetImagePixelFormat(bitmap.get(), &pixelFormat) != Ok) return false;
    // Only TIFF resolution comes from tags here; JPEG and PNG densities were put into the header
    // by their Inspect functions beforehand.
    if (expected == ImageFormatTIFF) TiffResolution(bitmap.get(), header);
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);

    std::vector<PaletteColor> palette;
    Layout layout = Layout::Color;
    const bool indexed = pixelFormat == PixelFormat1bppIndexed ||
                         pixelFormat == PixelFormat4bppIndexed ||
                         pixelFormat == PixelFormat8bppIndexed;
    // One-component JPEGs win over any palette. An indexed image whose palette is unreadable,
    // partly transparent or not gray falls to Color.
    if (rules.grayFile)
        layout = Layout::GrayFromColor;
    else if (indexed && ReadPalette(bitmap.get(), palette) && IsGray(palette))
        layout = rules.allowBilevel && pixelFormat == PixelFormat1bppIndexed && palette.size() == 2
                     ? Layout::Bilevel
                     : Layout::GrayPalette;
    header.bitsPerPixel = layout == Layout::Bilevel ? 1 : layout == Layout::Color ? 24 : 8;
    // A null image makes this a header probe; no pixels are copied.
    if (!image) return true;
    if (!AllocateDecoded(*image, header)) return false;
    const bool ok =
        layout == Layout::Color || layout == Layout::GrayFromColor
            ? CopyColor(bitmap.get(), *image, layout == Layout::GrayFromColor)
            : CopyIndexed(bitmap.get(), pixelFormat, palette, layout, *image);
    // Bilevel rows also get their padding bits cleared after the copy.
    if (ok && layout == Layout::Bilevel) ClearRowPadding(*image);
    return ok;
}

// Frames along a dimension of a multi-frame file; 0 when unreadable.
int CountFrames(const uint8_t *data, size_t size, const GUID &expected, const GUID &dimension) {
    if (!EnsureGdiPlus()) return 0;
    StreamPtr stream = StreamOver(data, size);
    if (!stream) return 0;
    GpBitmap *raw = nullptr;
    if (GdipCreateBitmapFromStream(stream.get(), &raw) != Ok || !raw) return 0;
    BitmapPtr bitmap(raw);
    GUID format{};
    if (GdipGetImageRawFormat(bitmap.get(), &format) != Ok || format != expected) return 0;
    UINT count = 0;
    if (GdipImageGetFrameCount(bitmap.get(), &dimension, &count) != Ok) return 0;
    // A count that does not fit in an int reports 0.
    return count > INT_MAX ? 0 : static_cast<int>(count);
}

bool EncoderFor(const wchar_t *mime, CLSID &clsid) {
    UINT count = 0, bytes = 0;
    if (GdipGetImageEncodersSize(&count, &bytes) != Ok || count == 0 || bytes == 0) return false;
    std::vector<uint8_t> buf(bytes);
    auto *codecs = reinterpret_cast<ImageCodecInfo *>(buf.data());
    if (GdipGetImageEncoders(count, bytes, codecs) != Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        // The MIME type is compared case-insensitively against every installed encoder; the first
        // match wins.
        if (codecs[i].MimeType && lstrcmpiW(codecs[i].MimeType, mime) == 0) {
            clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

// A GDI+ bitmap over a copy of the image's pixels, in the image's own depth.
BitmapPtr BitmapOf(const CRawImage &image, std::vector<uint8_t> &pixels) {
    const int depth = image.bitsPerPixel;
    const PixelFormat format = depth == 1   ? PixelFormat1bppIndexed
                               : depth == 8 ? PixelFormat8bppIndexed
                                            : PixelFormat24bppRGB;
    // stride is the row size padded by CRawImage::PaddedStride. A zero stride, or one that does
    // not fit INT, is refused.
    const size_t stride = static_cast<size_t>(CRawImage::PaddedStride(image.width, depth));
    if (stride == 0 || stride > INT_MAX) return nullptr;
    // Zero-filled, so row padding is zero.
    pixels.assign(stride * static_cast<size_t>(image.height), 0);
    const size_t rowBytes = depth == 1 ? (static_cast<size_t>(image.width) + 7) / 8
                                       : static_cast<size_t>(image.width) * (depth / 8);
    for (int y = 0; y < image.height; ++y) {
        uint8_t *dst = pixels.data() + stride * size_t(y);
        // For 24-bit, the image's blue, green, red order is the memory order of the 24-bit RGB
        // format, so rows copy unchanged.
        std::memcpy(dst, image.rows[y], rowBytes);
        // Files keep 0 for black: the palette below has black first.
        if (depth == 1)
            for (size_t i = 0; i < rowBytes; ++i) dst[i] = static_cast<uint8_t>(~dst[i]);
    }
    GpBitmap *raw = nullptr;
    // The bitmap reads its pixels from the caller's vector, so that vector must outlive it;
    // EncodeWithGdiPlus keeps both in one scope.
    if (GdipCreateBitmapFromScan0(image.width, image.height, static_cast<INT>(stride), format,
                                  pixels.data(), &raw) != Ok ||
        !raw)
        return nullptr;
    BitmapPtr bitmap(raw);
    if (depth == 1 || depth == 8) {
        // 1-bit gets black then white; 8-bit gets a gray ramp where index equals level. Example:
        // 1-bit i = 1 gives g = 255, the entry 0xFFFFFFFF.
        const int count = depth == 1 ? 2 : 256;
        std::vector<uint8_t> buf(sizeof(ColorPalette) + sizeof(ARGB) * 256);
        auto *pal = reinterpret_cast<ColorPalette *>(buf.data());
        pal->Flags = PaletteFlagsGrayScale;
        pal->Count = static_cast<UINT>(count);
        for (int i = 0; i < count; ++i) {
            const uint32_t g = depth == 1 ? uint32_t(i * 255) : uint32_t(i);
            pal->Entries[i] = 0xFF000000u | g << 16 | g << 8 | g;
        }
        if (GdipSetImagePalette(bitmap.get(), pal) != Ok) return nullptr;
    }
    // Resolution is set only when both values are positive.
    if (image.xDpi > 0 && image.yDpi > 0)
        GdipBitmapSetResolution(bitmap.get(), REAL(image.xDpi), REAL(image.yDpi));
    return bitmap;
}

bool EncodeWithGdiPlus(const CRawImage &image, const wchar_t *mime,
                       const EncoderParameters *params, std::vector<uint8_t> &out) {
    out.clear();
    if (!IsEncodableImage(image) || !EnsureGdiPlus()) return false;
    CLSID clsid;
    if (!EncoderFor(mime, clsid)) return false;
    std::vector<uint8_t> pixels;
    BitmapPtr bitmap = BitmapOf(image, pixels);
    if (!bitmap) return false;
    IStream *rawStream = nullptr;
    // The stream grows as the encoder writes. It is sized with Stat, rewound, and read whole into
    // out.
    if (CreateStreamOnHGlobal(nullptr, TRUE, &rawStream) != S_OK || !rawStream) return false;
    StreamPtr stream(rawStream);
    if (GdipSaveImageToStream(bitmap.get(), stream.get(), &clsid, params) != Ok) return false;
    STATSTG stat{};
    if (stream->Stat(&stat, STATFLAG_NONAME) != S_OK || stat.cbSize.QuadPart == 0 ||
        stat.cbSize.QuadPart > kMaxImageFileBytes)
        return false;
    LARGE_INTEGER zero{};
    if (stream->Seek(zero, STREAM_SEEK_SET, nullptr) != S_OK) return false;
    out.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    ULONG got = 0;
    // A short read clears out, so no partial file is returned.
    if (stream->Read(out.data(), static_cast<ULONG>(out.size()), &got) != S_OK ||
        got != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

// A 1-bit image as 8-bit black and white, for encoders without two-level input.
bool GrayOfBilevel(const CRawImage &image, CRawImage &gray) {
    // yDpi is set afterwards because Create takes only one resolution.
    if (!IsEncodableImage(image) || !gray.Create(image.width, image.height, 8, image.xDpi))
        return false;
    gray.yDpi = image.yDpi;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) gray.rows[y][x] = image.GetBit(x, y) ? 0 : 255;
    return true;
}

EncoderParameters OneParameter(const GUID &guid, ULONG *value) {
    EncoderParameters params{};
    params.Count = 1;
    params.Parameter[0].Guid = guid;
    params.Parameter[0].Type = EncoderParameterValueTypeLong;
    params.Parameter[0].NumberOfValues = 1;
    // Only the pointer is stored, so the caller's ULONG must outlive the encoding call.
    params.Parameter[0].Value = value;
    return params;
}

}  // namespace

bool DecodeJpeg(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    int components = 0;
    if (!data || !InspectJpeg(data, size, header, components)) return false;
    // Only one, three or four components are accepted; one component decodes as 8-bit gray.
    if (components != 1 && components != 3 && components != 4) return false;
    DecodeRules rules;
    rules.grayFile = components == 1;
    return DecodeWithGdiPlus(data, size, ImageFormatJPEG, image, header, rules);
}

bool EncodeJpeg(const CRawImage &image, int quality, std::vector<uint8_t> &out) {
    if (image.bitsPerPixel == 1) {
        // Written as gray, as elsewhere.
        CRawImage gray;
        // 1-bit images are encoded through an 8-bit gray copy.
        return GrayOfBilevel(image, gray) && EncodeJpeg(gray, quality, out);
    }
    // Clamped to 1..100. Example: 0 becomes 1, and 150 becomes 100.
    ULONG q = static_cast<ULONG>(quality < 1 ? 1 : quality > 100 ? 100 : quality);
    EncoderParameters params = OneParameter(EncoderQuality, &q);
    return EncodeWithGdiPlus(image, L"image/jpeg", &params, out);
}

bool DecodePng(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    // InspectPng checks structure and size and fills the pHYs resolution before the platform
    // decoder runs.
    if (!data || !InspectPng(data, size, header)) return false;
    return DecodeWithGdiPlus(data, size, ImageFormatPNG, image, header);
}

bool EncodePng(const CRawImage &image, std::vector<uint8_t> &out) {
    return EncodeWithGdiPlus(image, L"image/png", nullptr, out);
}

bool DecodeTiff(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    // The first directory's width and length are checked before decoding.
    if (!data || !TiffSizeAcceptable(data, size)) return false;
    return DecodeWithGdiPlus(data, size, ImageFormatTIFF, image, header);
}

bool EncodeTiff(const CRawImage &image, TiffCompression compression, std::vector<uint8_t> &out) {
    ULONG value = EncoderValueCompressionNone;
    const bool bilevel = image.bitsPerPixel == 1;
    // LZW applies at every depth. Group 3 and Group 4 apply only to 1-bit images; other depths
    // keep no compression.
    switch (compression) {
    case TiffCompression::Lzw: value = EncoderValueCompressionLZW; break;
    case TiffCompression::Group3: value = bilevel ? ULONG(EncoderValueCompressionCCITT3) : value; break;
    case TiffCompression::Group4: value = bilevel ? ULONG(EncoderValueCompressionCCITT4) : value; break;
    case TiffCompression::None: break;
    }
    EncoderParameters params = OneParameter(EncoderCompression, &value);
    return EncodeWithGdiPlus(image, L"image/tiff", &params, out);
}

int CountTiffPages(const uint8_t *data, size_t size) {
    return CountFrames(data, size, ImageFormatTIFF, FrameDimensionPage);
}

bool DecodeGif(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    // The logical screen's size, refused before the platform decoder sees it.
    if (!data || size < 13 || !IsAcceptableSize(data[6] | data[7] << 8, data[8] | data[9] << 8))
        return false;
    DecodeRules rules;
    // Two-level gray GIFs stay 8-bit.
    rules.allowBilevel = false;
    return DecodeWithGdiPlus(data, size, ImageFormatGIF, image, header, rules);
}

bool EncodeGif(const CRawImage &image, std::vector<uint8_t> &out) {
    // GIF stores width and height in 16 bits.
    if (image.width > 65535 || image.height > 65535) return false;
    if (image.bitsPerPixel == 1) {
        CRawImage gray;
        return GrayOfBilevel(image, gray) && EncodeWithGdiPlus(gray, L"image/gif", nullptr, out);
    }
    return EncodeWithGdiPlus(image, L"image/gif", nullptr, out);
}

int CountGifFrames(const uint8_t *data, size_t size) {
    // GIF frames are counted along the time dimension.
    return CountFrames(data, size, ImageFormatGIF, FrameDimensionTime);
}
