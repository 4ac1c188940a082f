// The system's own BMP reader and writer. Every header field is read through
// bounds-checked helpers; pixel rows must lie wholly inside the file.
#include <cstring>

#include "image/RawImage.h"
#include "image/codec/FormatCodecs.h"

namespace {

// A BMP file header is 14 bytes and a BITMAPINFOHEADER is 40; parsing needs both to be present.
constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
// Where pixels start in files without a usable offset field.
constexpr size_t kOffset1Bit = 62;
// 62 is the 54 header bytes plus two 4-byte palette entries, and 1078 is the same plus 256
// entries.
constexpr size_t kOffset8Bit = 1078;
constexpr size_t kOffsetOther = 54;

bool ReadU16(const uint8_t *data, size_t size, size_t at, uint32_t &value) {
    // Testing at > size first keeps size - at from wrapping around.
    if (at > size || size - at < 2) return false;
    value = static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8);
    return true;
}

bool ReadU32(const uint8_t *data, size_t size, size_t at, uint32_t &value) {
    if (at > size || size - at < 4) return false;
    value = static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
            (static_cast<uint32_t>(data[at + 2]) << 16) |
            (static_cast<uint32_t>(data[at + 3]) << 24);
    return true;
}

void PutU16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t> &out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

struct BmpLayout {
    int bitsPerFilePixel = 0;
    size_t pixelOffset = 0;
    size_t fileStride = 0;
    PaletteColor palette[256];
    int paletteSize = 0;
};

// Palette entries are blue, green, red, reserved, right after the info header.
void ReadPalette(const uint8_t *data, size_t size, size_t at, int entries, BmpLayout &layout) {
    layout.paletteSize = 0;
    for (int i = 0; i < entries; ++i) {
        size_t p = at + static_cast<size_t>(i) * 4;
        // Reading stops at the end of the file or where the pixels begin, so a short palette
        // leaves paletteSize below entries.
        if (p > size || size - p < 4 || p + 4 > layout.pixelOffset) break;
        layout.palette[i] = PaletteColor{data[p + 2], data[p + 1], data[p]};
        layout.paletteSize = i + 1;
    }
}

bool ParseHeader(const uint8_t *data, size_t size, ImageHeader &header, BmpLayout &layout) {
    if (!data || size < kFileHeaderBytes + kInfoHeaderBytes) return false;
    // The magic is accepted in either letter case.
    if (!((data[0] == 'B' || data[0] == 'b') && (data[1] == 'M' || data[1] == 'm'))) return false;
    uint32_t declaredOffset = 0, infoSize = 0, rawWidth = 0, rawHeight = 0, bits = 0;
    uint32_t compression = 0, resX = 0, resY = 0, colorsUsed = 0;
    if (!ReadU32(data, size, 10, declaredOffset) || !ReadU32(data, size, 14, infoSize) ||
        !ReadU32(data, size, 18, rawWidth) || !ReadU32(data, size, 22, rawHeight) ||
        !ReadU16(data, size, 28, bits) || !ReadU32(data, size, 30, compression) ||
        !ReadU32(data, size, 38, resX) || !ReadU32(data, size, 42, resY) ||
        !ReadU32(data, size, 46, colorsUsed))
        return false;
    int32_t width = static_cast<int32_t>(rawWidth);
    int32_t height = static_cast<int32_t>(rawHeight);
    // Top-down files (negative height) are not read.
    if (width <= 0 || height <= 0 || !IsAcceptableSize(width, height)) return false;
    // Only uncompressed data is read, plus 32-bit bitfields, which are then treated as plain
    // 32-bit pixels.
    bool bitfields32 = compression == 3 && bits == 32;
    if (compression != 0 && !bitfields32) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    if (infoSize < kInfoHeaderBytes || infoSize > size) return false;

    layout.bitsPerFilePixel = static_cast<int>(bits);
    // Rows are padded to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes for 30
    // bytes of pixels.
    layout.fileStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // The offset field wins when it points past the headers; otherwise the
    // usual offsets of the common layouts apply.
    size_t headersEnd = kFileHeaderBytes + infoSize;
    size_t fallback = bits == 1 ? kOffset1Bit : bits == 8 ? kOffset8Bit : kOffsetOther;
    // The declared offset is used only when it lies past the headers and inside the file.
    layout.pixelOffset =
        (declaredOffset >= headersEnd && declaredOffset < size) ? declaredOffset : fallback;
    // Dividing the remaining bytes by the stride, rather than multiplying the stride by the
    // height, avoids overflow. Every row must fit in the file; the stride is nonzero because width
    // and bits are.
    if (layout.pixelOffset > size ||
        (size - layout.pixelOffset) / layout.fileStride < static_cast<size_t>(height))
        return false;

    if (bits <= 8) {
        // colorsUsed counts only when it is nonzero and at most 2^bits. For 8 bits and colorsUsed
        // = 300, all 256 entries are read.
        int entries = colorsUsed > 0 && colorsUsed <= (1u << bits) ? static_cast<int>(colorsUsed)
                                                                  : (1 << bits);
        ReadPalette(data, size, headersEnd, entries, layout);
    }
    header.width = width;
    header.height = height;
    if (bits == 1) {
        header.bitsPerPixel = 1;
    } else if (bits == 4 || bits == 8) {
        // Without a palette the index is the gray level.
        bool gray = layout.paletteSize == 0 ||
                    IsGrayPalette(layout.palette, static_cast<size_t>(layout.paletteSize));
        // A palette with any non-gray colour turns a 4-bit or 8-bit file into 24-bit output.
        header.bitsPerPixel = gray ? 8 : 24;
    } else {
        header.bitsPerPixel = 24;
    }
    header.xDpi = DpiFromDotsPerMetre(static_cast<int32_t>(resX));
    header.yDpi = DpiFromDotsPerMetre(static_cast<int32_t>(resY));
    // The resolution counts as known only when both axes convert to a positive dpi.
    header.dpiKnown = header.xDpi > 0 && header.yDpi > 0;
    return true;
}

void CopyPixels(const uint8_t *data, const BmpLayout &layout, CRawImage &image) {
    // Black is index 0 unless a two-entry palette puts the darker colour second.
    bool invert = true;
    if (layout.bitsPerFilePixel == 1 && layout.paletteSize == 2) {
        auto luma = [](const PaletteColor &c) { return c.red * 3 + c.green * 6 + c.blue; };
        invert = luma(layout.palette[0]) <= luma(layout.palette[1]);
    }
    uint8_t lut[256];
    for (int i = 0; i < 256; ++i) {
        // Without a palette, 4-bit indices are spread over 0..255, since 15 * 17 = 255.
        if (layout.paletteSize == 0) lut[i] = static_cast<uint8_t>(layout.bitsPerFilePixel == 4 ? i * 17 : i);
        else lut[i] = i < layout.paletteSize ? GrayOf(layout.palette[i]) : 0;
    }
    for (int y = 0; y < image.height; ++y) {
        const uint8_t *src =
            data + layout.pixelOffset + static_cast<size_t>(image.height - 1 - y) * layout.fileStride;
        uint8_t *dst = image.rows[y];
        switch (layout.bitsPerFilePixel) {
        case 1:
            for (int i = 0; i < (image.width + 7) / 8; ++i)
                dst[i] = invert ? static_cast<uint8_t>(~src[i]) : src[i];
            break;
        case 4:
        case 8:
            for (int x = 0; x < image.width; ++x) {
                int index = layout.bitsPerFilePixel == 8 ? src[x]
                                                         : (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
                if (image.bitsPerPixel == 8) {
                    dst[x] = lut[index];
                } else {
                    const PaletteColor c =
                        index < layout.paletteSize ? layout.palette[index] : PaletteColor();
                    dst[3 * x] = c.blue;
                    dst[3 * x + 1] = c.green;
                    dst[3 * x + 2] = c.red;
                }
            }
            break;
        case 24:
            // File pixels are blue, green, red, the same order the palette path writes, so 24-bit
            // rows copy straight across.
            std::memcpy(dst, src, static_cast<size_t>(image.width) * 3);
            break;
        case 32:
            // The fourth byte of each 32-bit pixel is dropped.
            for (int x = 0; x < image.width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
            break;
        }
    }
    ClearRowPadding(image);
}

}  // namespace

bool DecodeBmp(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    BmpLayout layout;
    if (!ParseHeader(data, size, header, layout)) return false;
    // A null image makes this a header-only probe that just fills header.
    if (!image) return true;
    if (!AllocateDecoded(*image, header)) return false;
    CopyPixels(data, layout, *image);
    return true;
}

bool EncodeBmp(const CRawImage &image, std::vector<uint8_t> &out) {
    out.clear();
    if (image.IsEmpty() || image.width <= 0 || image.height <= 0) return false;
    int depth = image.bitsPerPixel;
    if (depth != 1 && depth != 8 && depth != 24) return false;
    size_t stride = ((static_cast<size_t>(image.width) * depth + 31) / 32) * 4;
    int paletteEntries = depth == 1 ? 2 : depth == 8 ? 256 : 0;
    size_t offset = kFileHeaderBytes + kInfoHeaderBytes + static_cast<size_t>(paletteEntries) * 4;
    size_t total = offset + stride * static_cast<size_t>(image.height);
    // BMP size fields are 32-bit, so larger files are refused.
    if (total > 0xFFFFFFFFu) return false;
    out.reserve(total);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, static_cast<uint32_t>(total));
    // The two reserved 16-bit fields, written as zero.
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(offset));
    PutU32(out, kInfoHeaderBytes);
    PutU32(out, static_cast<uint32_t>(image.width));
    PutU32(out, static_cast<uint32_t>(image.height));
    PutU16(out, 1);
    PutU16(out, static_cast<uint32_t>(depth));
    // Compression 0, meaning uncompressed rows.
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(stride * static_cast<size_t>(image.height)));
    PutU32(out, static_cast<uint32_t>(DotsPerMetreFromDpi(image.xDpi)));
    PutU32(out, static_cast<uint32_t>(DotsPerMetreFromDpi(image.yDpi)));
    // colorsUsed equals the palette written below; the important-colours field after it is 0.
    PutU32(out, static_cast<uint32_t>(paletteEntries));
    PutU32(out, 0);
    for (int i = 0; i < paletteEntries; ++i) {
        // The 1-bit palette is black then white, and the 8-bit palette is a gray ramp with index
        // equal to level.
        uint8_t v = static_cast<uint8_t>(depth == 1 ? i * 255 : i);
        out.push_back(v);
        out.push_back(v);
        out.push_back(v);
        out.push_back(0);
    }
    size_t rowBytes = depth == 1 ? static_cast<size_t>(image.width + 7) / 8
                                 : static_cast<size_t>(image.width) * (depth / 8);
    // Rows are written bottom-up to match the positive height.
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t *src = image.rows[y];
        size_t start = out.size();
        if (depth == 1) {
            // Set bits become index 0, which is black in the palette above, matching how DecodeBmp
            // inverts them back.
            for (size_t i = 0; i < rowBytes; ++i) out.push_back(static_cast<uint8_t>(~src[i]));
        } else {
            out.insert(out.end(), src, src + rowBytes);
        }
        // Zero-fills each row out to the 4-byte stride.
        out.resize(start + stride, 0);
    }
    return true;
}
