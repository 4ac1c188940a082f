// Decoders and encoders of the individual file formats, all working on bytes
// in memory. A decoder given a null image only reads the header.
// Decoders return false for anything they cannot read completely; the image
// is then not to be used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/codec/CodecSupport.h"

class CRawImage;

// JPEG through libjpeg; errors never leave the process.
[[nodiscard]] bool DecodeJpeg(const uint8_t *data, size_t size, CRawImage *image,
                              ImageHeader &header);
// quality 1..100; 1-bit images are written as gray.
[[nodiscard]] bool EncodeJpeg(const CRawImage &image, int quality, std::vector<uint8_t> &out);

[[nodiscard]] bool DecodePng(const uint8_t *data, size_t size, CRawImage *image,
                             ImageHeader &header);
[[nodiscard]] bool EncodePng(const CRawImage &image, std::vector<uint8_t> &out);

// Uncompressed BMP: 1, 4, 8, 24 and 32 bits, bottom-up rows.
[[nodiscard]] bool DecodeBmp(const uint8_t *data, size_t size, CRawImage *image,
                             ImageHeader &header);
[[nodiscard]] bool EncodeBmp(const CRawImage &image, std::vector<uint8_t> &out);

// First page of a TIFF file.
[[nodiscard]] bool DecodeTiff(const uint8_t *data, size_t size, CRawImage *image,
                              ImageHeader &header);
enum class TiffCompression { None, Lzw, Group3, Group4 };
[[nodiscard]] bool EncodeTiff(const CRawImage &image, TiffCompression compression,
                              std::vector<uint8_t> &out);
// Number of pages; 0 when the file is not a readable TIFF.
int CountTiffPages(const uint8_t *data, size_t size);

// First frame of a GIF file on its logical screen.
[[nodiscard]] bool DecodeGif(const uint8_t *data, size_t size, CRawImage *image,
                             ImageHeader &header);
[[nodiscard]] bool EncodeGif(const CRawImage &image, std::vector<uint8_t> &out);
// Number of frames; 0 when the file is not a readable GIF.
int CountGifFrames(const uint8_t *data, size_t size);

[[nodiscard]] bool DecodeWebp(const uint8_t *data, size_t size, CRawImage *image,
                              ImageHeader &header);

// JPEG 2000 codestreams and .jp2 files through OpenJPEG. On failure `error`
// (when given) receives the reason.
[[nodiscard]] bool DecodeJ2k(const uint8_t *data, size_t size, bool jp2File, CRawImage *image,
                             ImageHeader &header, std::string *error = nullptr);
// Codestream of an 8-bit (one component) or 24-bit (three components) image;
// 1-bit images are written as gray.
[[nodiscard]] bool EncodeJ2k(const CRawImage &image, std::vector<uint8_t> &out);

// Any format above, chosen by content.
[[nodiscard]] bool DecodeAnyFormat(const uint8_t *data, size_t size, CRawImage *image,
                                   ImageHeader &header);
