// PNG through libpng, from and to memory. libpng reports errors by longjmp
// back into the function that called setjmp.
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "image/RawImage.h"
#include "image/codec/FormatCodecs.h"

namespace {

// Text and other ancillary chunks may not inflate beyond this.
constexpr png_alloc_size_t kMaxPngChunkBytes = 8u * 1024u * 1024u;

// Read cursor over the caller's bytes. PngRead checks every request against what is left, so
// offset stays at or below size and size - offset cannot wrap.
struct PngSource {
    const uint8_t *data;
    size_t size;
    size_t offset;
};

// Called by libpng for every block it needs. A request past the end raises png_error, which
// reaches PngError's longjmp into DecodePngImpl's setjmp, so a cut file fails the decode instead
// of reading beyond the buffer. Example: size 100, offset 96, length 8 gives 8 > 4, an error.
void PngRead(png_structp png, png_bytep out, png_size_t length) {
    auto *src = static_cast<PngSource *>(png_get_io_ptr(png));
    if (length > src->size - src->offset) png_error(png, "truncated");
    std::memcpy(out, src->data + src->offset, length);
    src->offset += length;
}

// Appends each block libpng emits to the vector given to png_set_write_fn, so the whole file
// builds up in memory in write order.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing to flush: the output is already in the vector.
void PngFlush(png_structp) {}

// The message is dropped and control jumps back with value 1, making setjmp in DecodePngImpl or
// EncodePngImpl return nonzero. There the structs are destroyed and false is returned. Warnings
// are ignored entirely.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// How the file's pixels map onto the image.
enum class PngLayout {
    Bilevel,      // 1-bit gray, or a two-entry gray palette: 1-bit image
    Gray,         // gray without alpha: 8 bits
    GrayPalette,  // palette of grays, no transparency: 8 bits through the palette
    Color,        // everything else: 24 bits on white
};

// Decided by PlanLayout from the header alone. ConfigureTransforms uses it before reading, and
// FinishRows uses it after the rows are in the image.
struct PngPlan {
    PngLayout layout = PngLayout::Color;
    bool invertBits = true;  // 1-bit: file 0 is black unless the palette says otherwise
    // Only the first paletteSize entries are filled from PLTE; FinishRows maps indices beyond them
    // to 0.
    PaletteColor palette[256];
    int paletteSize = 0;
};

// Any tRNS chunk, and any colour type with alpha, ends in Color. Example: 1-bit gray without tRNS
// gives Bilevel with the default invertBits. A 4-bit gray without tRNS gives Gray.
PngPlan PlanLayout(png_structp png, png_infop info) {
    PngPlan plan;
    int colorType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_GRAY && !hasTrns) {
        plan.layout = bitDepth == 1 ? PngLayout::Bilevel : PngLayout::Gray;
        return plan;
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE && !hasTrns) {
        png_colorp colors = nullptr;
        int count = 0;
        // A missing palette, or a count outside 1..256, falls through to Color. So does a palette
        // holding any non-gray entry.
        if (png_get_PLTE(png, info, &colors, &count) && count > 0 && count <= 256) {
            for (int i = 0; i < count; ++i)
                plan.palette[i] = PaletteColor{colors[i].red, colors[i].green, colors[i].blue};
            plan.paletteSize = count;
            if (IsGrayPalette(plan.palette, static_cast<size_t>(count))) {
                // Bilevel needs both a 1-bit depth and exactly two entries. A 2-bit file with two
                // gray entries, or a 1-bit file with one entry, becomes GrayPalette.
                if (bitDepth == 1 && count == 2) {
                    plan.layout = PngLayout::Bilevel;
                    // Image bit 1 is black. Palette {black, white} gives 0 <= 255, so bits are
                    // flipped and file 0 (black) becomes 1. Palette {white, black} leaves the bits
                    // as they are.
                    plan.invertBits = GrayOf(plan.palette[0]) <= GrayOf(plan.palette[1]);
                } else {
                    plan.layout = PngLayout::GrayPalette;
                }
                return plan;
            }
        }
    }
    plan.layout = PngLayout::Color;
    return plan;
}

// Bilevel gives 1, Color gives 24, and both gray layouts give 8. These are the bits per pixel
// written into the header and allocated by AllocateDecoded.
int OutputDepth(PngLayout layout) {
    return layout == PngLayout::Bilevel ? 1 : layout == PngLayout::Color ? 24 : 8;
}

// Must run after PlanLayout and before png_get_rowbytes. png_read_update_info applies the
// transforms, so the row size read afterwards is the output row size. Bilevel rows stay packed as
// in the file. GrayPalette rows are unpacked to one index byte per pixel, which FinishRows then
// maps to gray.
void ConfigureTransforms(png_structp png, png_infop info, const PngPlan &plan) {
    int colorType = png_get_color_type(png, info);
    switch (plan.layout) {
    case PngLayout::Bilevel:
        break;
    case PngLayout::Gray:
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_strip_16(png);
        break;
    case PngLayout::GrayPalette:
        png_set_packing(png);
        break;
    case PngLayout::Color: {
        png_set_expand(png);
        png_set_strip_16(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if ((colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS)) {
            // Transparent parts of a card scan are paper.
            png_color_16 white;
            std::memset(&white, 0, sizeof(white));
            white.red = white.green = white.blue = white.gray = 255;
            // Alpha and tRNS are composited onto 8-bit white, so output rows carry no alpha
            // channel and keep the 3-byte layout.
            png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
        png_set_bgr(png);
        break;
    }
    }
    // With this set, png_read_image runs every interlace pass, so Adam7 files also arrive as
    // complete rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Rewrites rows read in file terms into the image's terms.
void FinishRows(CRawImage &image, const PngPlan &plan) {
    // The XOR covers the whole rowStride, padding included. ClearRowPadding then resets the bits
    // past the width.
    if (plan.layout == PngLayout::Bilevel) {
        if (plan.invertBits) {
            for (int y = 0; y < image.height; ++y)
                for (int i = 0; i < image.rowStride; ++i) image.rows[y][i] ^= 0xFF;
        }
        ClearRowPadding(image);
    } else if (plan.layout == PngLayout::GrayPalette) {
        // Example: palette[3] = (128,128,128) turns every byte 3 into GrayOf of that entry. Bytes
        // at or above paletteSize become 0.
        uint8_t lut[256];
        for (int i = 0; i < 256; ++i)
            lut[i] = i < plan.paletteSize ? GrayOf(plan.palette[i]) : 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) image.rows[y][x] = lut[image.rows[y][x]];
    }
}

// Objects with destructors (rowPointers, plan) live in DecodePng's frame. A longjmp back to the
// setjmp here therefore skips no destructor.
bool DecodePngImpl(PngSource &source, CRawImage *image, ImageHeader &header,
                   std::vector<png_bytep> &rowPointers, PngPlan &plan) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Every later libpng failure lands here, including truncation reported by PngRead and errors
    // inside png_read_end. Both structs are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    // Caps ancillary chunk inflation, and has libpng itself refuse widths or heights above
    // 1,000,000 during png_read_info. IsAcceptableSize then applies its own test.
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_user_limits(png, 1000000, 1000000);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!IsAcceptableSize(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // The plan is made before the null-image return, so a header-only probe reports the same
    // bitsPerPixel a full decode would produce.
    plan = PlanLayout(png, info);
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.bitsPerPixel = OutputDepth(plan.layout);
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // Only a metre unit is used; an unknown-unit pHYs gives only an aspect ratio, and the header
    // keeps its defaults. dpiKnown needs both conversions to be positive.
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        header.xDpi = DpiFromDotsPerMetre(resX);
        header.yDpi = DpiFromDotsPerMetre(resY);
        header.dpiKnown = header.xDpi > 0 && header.yDpi > 0;
    }
    // A null image makes this a header probe: it returns before any transform is set or any pixel
    // is read.
    if (!image) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    ConfigureTransforms(png, info, plan);
    size_t needed = png_get_rowbytes(png, info);
    // The transformed row must fit the image's row, or png_read_image would write past each row.
    // Example: a Color image 100 pixels wide needs 300 bytes.
    if (!AllocateDecoded(*image, header) || needed > static_cast<size_t>(image->rowStride)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // libpng writes straight into the image's own rows through these pointers.
    rowPointers.assign(image->rows, image->rows + image->height);
    png_read_image(png, rowPointers.data());
    // Reads on to IEND, so data cut off after the pixels still fails through the setjmp.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // Runs after the structs are freed, since it needs only the image and the plan.
    FinishRows(*image, plan);
    return true;
}

// Depth 1 is written as 1-bit gray, 8 as 8-bit gray, 24 as 8-bit RGB. The caller's line buffer
// must hold the widest row.
bool EncodePngImpl(const CRawImage &image, std::vector<uint8_t> &out, std::vector<uint8_t> &line) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    int depth = image.bitsPerPixel;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), depth == 1 ? 1 : 8,
                 depth == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // pHYs is written only when both conversions come out positive.
    int ppmX = DotsPerMetreFromDpi(image.xDpi), ppmY = DotsPerMetreFromDpi(image.yDpi);
    if (ppmX > 0 && ppmY > 0)
        png_set_pHYs(png, info, static_cast<png_uint_32>(ppmX), static_cast<png_uint_32>(ppmY),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // The image holds blue, green, red; this swaps each row to the RGB order the file needs.
    if (depth == 24) png_set_bgr(png);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t *src = image.rows[y];
        // Copies (width + 7) / 8 bytes, flipped so image 1 (black) becomes file 0. Example: width
        // 10 gives 2 bytes.
        if (depth == 1) {
            // Files keep 0 for black.
            for (int i = 0; i < (image.width + 7) / 8; ++i)
                line[static_cast<size_t>(i)] = static_cast<uint8_t>(~src[i]);
            png_write_row(png, line.data());
        } else {
            // depth / 8 is 1 for gray and 3 for colour, so width * bytes per pixel is the pixel
            // data without row padding.
            std::memcpy(line.data(), src, static_cast<size_t>(image.width) * (depth / 8));
            png_write_row(png, line.data());
        }
    }
    // Writes IEND; the struct is freed before returning.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// The header is reset first, so every refusal leaves defaults. The 8-byte signature is checked
// before libpng is involved.
bool DecodePng(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    PngSource source{data, size, 0};
    std::vector<png_bytep> rowPointers;
    PngPlan plan;
    return DecodePngImpl(source, image, header, rowPointers, plan);
}

// Only depths 1, 8 and 24 are written. On any failure out is cleared, so no partial file is
// returned.
bool EncodePng(const CRawImage &image, std::vector<uint8_t> &out) {
    out.clear();
    if (image.IsEmpty() || image.width <= 0 || image.height <= 0) return false;
    if (image.bitsPerPixel != 1 && image.bitsPerPixel != 8 && image.bitsPerPixel != 24)
        return false;
    // width * 3 covers the widest row (24-bit); the extra 8 bytes are slack beyond it.
    std::vector<uint8_t> line(static_cast<size_t>(image.width) * 3 + 8);
    if (!EncodePngImpl(image, out, line)) {
        out.clear();
        return false;
    }
    return true;
}
