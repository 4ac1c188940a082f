// Helpers shared by the format codecs: content sniffing, whole-file I/O,
// extensions, the decoded-image header and palette handling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/KxText.h"

class CRawImage;

enum class ImageFormat { Unknown, Bmp, Jpeg, Png, Tiff, Gif, Webp, J2k, Jp2 };

// Format from the first bytes of a file; Unknown when nothing matches.
ImageFormat SniffImageFormat(const uint8_t *data, size_t size);
const char *ImageFormatName(ImageFormat format);

// Reads a whole file (at most kMaxImageFileBytes). False for a null or
// unconvertible path, a missing, unreadable or oversized file.
[[nodiscard]] bool ReadFileBytes(const KXChar *path, std::vector<uint8_t> &bytes);
// The first `limit` bytes of a file (fewer for a shorter one); false as
// ReadFileBytes, or for an empty file.
[[nodiscard]] bool ReadFileHead(const KXChar *path, size_t limit, std::vector<uint8_t> &bytes);
// An EXIF block lies in the first APP1 segment, at most 64 KiB from the start
// after the few segments that may come first.
constexpr size_t kExifSearchBytes = 256 * 1024;
// Writes bytes to a file, replacing it; a partly written file is removed.
[[nodiscard]] bool WriteFileBytes(const KXChar *path, const std::vector<uint8_t> &bytes);

// Lower-case ASCII extension after the last dot of the file name ("" if none).
std::string PathExtension(const KXChar *path);

// What a decoder learned from a file's header, in the image's terms.
struct ImageHeader {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // depth of the image the decoder will produce
    int xDpi = 0;
    int yDpi = 0;
    bool dpiKnown = false;
};

// True when a declared size is positive and within kMaxImagePixels.
bool IsAcceptableSize(int64_t width, int64_t height);
// Checks the size, creates the image and stores the resolution.
[[nodiscard]] bool AllocateDecoded(CRawImage &image, const ImageHeader &header);

// Dots per inch from a density in dots per metre, rounded; 0 for nonsense.
int DpiFromDotsPerMetre(double dotsPerMetre);
int DotsPerMetreFromDpi(int dpi);

// A palette entry and the rule for indexed files: a palette whose entries are
// all gray gives an 8-bit image through the palette, otherwise 24 bits.
struct PaletteColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
bool IsGrayPalette(const PaletteColor *palette, size_t count);
inline uint8_t GrayOf(const PaletteColor &c) { return c.red; }

// Keeps the bits beyond the last pixel of a 1-bit row clear.
void ClearRowPadding(CRawImage &image);

// True when an image can be handed to an encoder: non-empty, depth 1, 8 or
// 24, and rows long enough for its width.
bool IsEncodableImage(const CRawImage &image);
