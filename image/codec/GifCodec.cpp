// GIF through giflib, record by record so that every declared size is checked
// before anything is allocated for it.
#include <algorithm>
#include <cstring>
#include <memory>

#include <gif_lib.h>

#include "image/RawImage.h"
#include "image/codec/FormatCodecs.h"

namespace {

// Reader state for GifRead: the whole file in memory and how far giflib has consumed it. Because
// each read is clamped, offset never passes size.
struct GifSource {
    const uint8_t *data;
    size_t size;
    size_t offset;
};

// giflib's input callback. It copies up to length bytes from the current offset and returns how
// many it copied. Near the end it returns a short count or 0 rather than reading past the buffer.
int GifRead(GifFileType *gif, GifByteType *out, int length) {
    auto *src = static_cast<GifSource *>(gif->UserData);
    if (length <= 0) return 0;
    size_t n = std::min(static_cast<size_t>(length), src->size - src->offset);
    std::memcpy(out, src->data + src->offset, n);
    src->offset += n;
    return static_cast<int>(n);
}

// giflib's output callback: appends every block to the vector held in UserData and reports the
// whole length as written.
int GifWrite(GifFileType *gif, const GifByteType *data, int length) {
    auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
    if (length > 0) out->insert(out->end(), data, data + length);
    return length;
}

// Deleter for GifPtr, so every return path of the decoders closes the giflib handle; the close
// error code is ignored.
struct GifCloser {
    void operator()(GifFileType *gif) const {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// Opens the reader over source. source must outlive the returned handle, because GifRead keeps
// reading through UserData. The result is null when giflib rejects the header.
GifPtr OpenGif(GifSource &source) {
    int error = 0;
    return GifPtr(DGifOpen(&source, GifRead, &error));
}

// Consumes the remaining sub-blocks of an extension whose first block the caller already fetched;
// giflib hands back a null block after the last one.
bool SkipExtension(GifFileType *gif, GifByteType *block) {
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// Reads and discards the compressed pixel data of the current image so that the next record type
// can be read; frame counting relies on it.
bool SkipImageData(GifFileType *gif) {
    int codeSize = 0;
    GifByteType *block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
    while (block) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// The first image's placement on the logical screen, its transparent index (-1 for none) and a
// copy of the colour map in effect for it, local map first.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int transparent = -1;
    PaletteColor palette[256];
    int paletteSize = 0;
};

// Advances to the first image, noting its transparency and colours.
bool FindFirstFrame(GifFileType *gif, GifFrame &frame) {
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
        // A file that ends before any image counts as undecodable.
        if (record == TERMINATE_RECORD_TYPE) return false;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            // Only a graphics control block with at least four data bytes is parsed. Each such
            // block met before the image overwrites the transparency of an earlier one.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    frame.transparent = gcb.TransparentColor;
            }
            if (!SkipExtension(gif, block)) return false;
            continue;
        }
        // Any other record type ends the search with failure.
        if (record != IMAGE_DESC_RECORD_TYPE) return false;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
        const GifImageDesc &desc = gif->Image;
        frame.left = desc.Left;
        frame.top = desc.Top;
        frame.width = desc.Width;
        frame.height = desc.Height;
        frame.interlaced = desc.Interlace;
        const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        // Frames with no usable map are refused, which keeps palette lookups below within the 256
        // entries of GifFrame.
        if (!map || !map->Colors || map->ColorCount <= 0 || map->ColorCount > 256) return false;
        for (int i = 0; i < map->ColorCount; ++i)
            frame.palette[i] = PaletteColor{map->Colors[i].Red, map->Colors[i].Green,
                                            map->Colors[i].Blue};
        frame.paletteSize = map->ColorCount;
        return true;
    }
}

}  // namespace

// Fills header from the first frame only. When image is non-null it paints that frame over a white
// canvas; later frames are never read. With image null it returns after the size checks, leaving
// the pixel data undecoded.
bool DecodeGif(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    // 13 bytes is the GIF signature plus the logical screen descriptor, the least giflib must
    // read.
    if (!data || size < 13) return false;
    GifSource source{data, size, 0};
    GifPtr gif = OpenGif(source);
    if (!gif) return false;
    GifFrame frame;
    if (!FindFirstFrame(gif.get(), frame)) return false;
    if (!IsAcceptableSize(frame.width, frame.height)) return false;
    // The frame is drawn on the logical screen, grown if the frame sticks out.
    int64_t canvasW = std::max<int64_t>(gif->SWidth, int64_t(frame.left) + frame.width);
    int64_t canvasH = std::max<int64_t>(gif->SHeight, int64_t(frame.top) + frame.height);
    // Example: a 100 x 80 screen with a 60-wide frame at left 50 gives a canvas 110 wide. This
    // keeps frame.left + fx and frame.top + fy inside the allocated rows below.
    if (!IsAcceptableSize(canvasW, canvasH)) return false;
    header.width = static_cast<int>(canvasW);
    header.height = static_cast<int>(canvasH);
    // A palette that IsGrayPalette accepts gives an 8-bit gray image, otherwise 24-bit. header is
    // complete here, so callers passing no image get it without any pixel decoding.
    bool gray = IsGrayPalette(frame.palette, static_cast<size_t>(frame.paletteSize));
    header.bitsPerPixel = gray ? 8 : 24;
    if (!image) return true;
    if (!AllocateDecoded(*image, header)) return false;
    // Uncovered and transparent pixels are paper.
    for (int y = 0; y < image->height; ++y)
        std::memset(image->rows[y], 0xFF, static_cast<size_t>(image->rowStride));

    std::vector<GifPixelType> line(static_cast<size_t>(frame.width));
    // GIF interlace order: passes start at rows 0, 4, 2, 1 and step by 8, 8, 4, 2. A 10-row frame
    // arrives as rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so each line giflib returns is
    // stored at its real row.
    static const int kPassStart[] = {0, 4, 2, 1};
    static const int kPassStep[] = {8, 8, 4, 2};
    int passes = frame.interlaced ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        int start = frame.interlaced ? kPassStart[pass] : 0;
        int step = frame.interlaced ? kPassStep[pass] : 1;
        for (int fy = start; fy < frame.height; fy += step) {
            // giflib returns lines in file order. A short or broken stream fails the whole decode,
            // leaving the partly painted image in image.
            if (DGifGetLine(gif.get(), line.data(), frame.width) == GIF_ERROR) return false;
            uint8_t *dst = image->rows[frame.top + fy];
            for (int fx = 0; fx < frame.width; ++fx) {
                int index = line[static_cast<size_t>(fx)];
                // Transparent pixels keep the white fill, and an index past the palette is drawn
                // as a default PaletteColor.
                if (index == frame.transparent) continue;
                PaletteColor c = index < frame.paletteSize ? frame.palette[index] : PaletteColor();
                int x = frame.left + fx;
                if (gray) {
                    dst[x] = GrayOf(c);
                } else {
                    // 24-bit rows are stored blue, green, red.
                    dst[3 * x] = c.blue;
                    dst[3 * x + 1] = c.green;
                    dst[3 * x + 2] = c.red;
                }
            }
        }
    }
    return true;
}

// Counts image descriptors, skipping each image's data and every extension, until the trailer. A
// frame counts only once its data has been skipped, and any broken record stops the loop with the
// count so far, so a truncated animation reports its complete frames.
int CountGifFrames(const uint8_t *data, size_t size) {
    if (!data || size < 13) return 0;
    GifSource source{data, size, 0};
    GifPtr gif = OpenGif(source);
    if (!gif) return 0;
    int frames = 0;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) break;
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR ||
                !SkipExtension(gif.get(), block))
                break;
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR || !SkipImageData(gif.get())) break;
            ++frames;
        } else {
            break;
        }
    }
    return frames;
}

// Writes a single image with a global palette, no local map and no transparency. Sizes above 65535
// are refused because GIF stores them in 16 bits.
bool EncodeGif(const CRawImage &image, std::vector<uint8_t> &out) {
    out.clear();
    if (image.IsEmpty() || image.width <= 0 || image.height <= 0 || image.width > 65535 ||
        image.height > 65535)
        return false;
    int depth = image.bitsPerPixel;
    if (depth != 1 && depth != 8 && depth != 24) return false;
    // 1 bit: index 0 black; 8 bits: gray ramp; 24 bits: a 6 x 7 x 6 colour cube.
    ColorMapObject *map = GifMakeMapObject(depth == 1 ? 2 : 256, nullptr);
    if (!map) return false;
    for (int i = 0; i < map->ColorCount; ++i) {
        GifColorType &c = map->Colors[i];
        if (depth == 1) {
            // 1-bit map: index 0 is 0 (black), index 1 is 255 (white).
            c.Red = c.Green = c.Blue = static_cast<GifByteType>(i * 255);
        } else if (depth == 8) {
            c.Red = c.Green = c.Blue = static_cast<GifByteType>(i);
        } else if (i < 252) {
            c.Red = static_cast<GifByteType>((i / 42) * 51);
            c.Green = static_cast<GifByteType>(((i / 6) % 7) * 255 / 6);
            c.Blue = static_cast<GifByteType>((i % 6) * 51);
        } else {
            c.Red = c.Green = c.Blue = 255;
        }
    }
    int error = 0;
    GifFileType *gif = EGifOpen(&out, GifWrite, &error);
    bool ok = gif != nullptr;
    // Colour resolution 8 and background index 0. The image descriptor passes no local map, so
    // every line uses this global one.
    if (ok) ok = EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK;
    if (ok) ok = EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(image.width));
    for (int y = 0; ok && y < image.height; ++y) {
        const uint8_t *src = image.rows[y];
        for (int x = 0; x < image.width; ++x) {
            if (depth == 1) {
                // A set bit is written as index 0, black in the 1-bit map.
                line[x] = (src[x >> 3] & BitMask(x)) ? 0 : 1;
            } else if (depth == 8) {
                line[x] = src[x];
            } else {
                // Rounds each channel to the nearest cube step: blue 200 gives (200+25)/51 = 4,
                // and green 200 gives (1200+127)/255 = 5, level 212.
                int b = (src[3 * x] + 25) / 51, g = (src[3 * x + 1] * 6 + 127) / 255,
                    r = (src[3 * x + 2] + 25) / 51;
                line[x] = static_cast<GifPixelType>(r * 42 + g * 6 + b);
            }
        }
        ok = EGifPutLine(gif, line.data(), image.width) == GIF_OK;
    }
    // The handle is closed even after a failed line so that giflib frees it; a close error also
    // fails the encode.
    if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    GifFreeMapObject(map);
    // On failure no partial GIF is left in out.
    if (!ok) out.clear();
    return ok && !out.empty();
}
