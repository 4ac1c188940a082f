// JPEG through libjpeg. The error manager jumps back here instead of calling
// exit(); every object is destroyed on that path too.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "image/RawImage.h"
#include "image/codec/FormatCodecs.h"

namespace {

// Progressive files with thousands of scans cost minutes for nothing.
constexpr int kMaxProgressiveScans = 500;
// Coefficient buffers of progressive files are kept in memory.
constexpr long kMaxJpegWorkMemory = 512L * 1024L * 1024L;

// libjpeg's error manager extended with the jump target used by JpegErrorExit and the flag set by
// JpegWarning. base must stay first, because the callbacks cast libjpeg's pointer to it back to
// the whole struct.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool dataEnded;  // the file stopped before the last scanline
};

// Replaces libjpeg's exit on fatal errors with a jump back to the setjmp of the running decode or
// encode.
void JpegErrorExit(j_common_ptr cinfo) {
    auto *err = reinterpret_cast<JpegErrorManager *>(cinfo->err);
    longjmp(err->jump, 1);
}

// Warnings are kept quiet; running out of data makes the decode fail rather
// than hand back a card whose lower part is gray filler.
void JpegWarning(j_common_ptr cinfo, int level) {
    auto *err = reinterpret_cast<JpegErrorManager *>(cinfo->err);
    // Negative levels are warnings. Only premature end of data is remembered; everything else is
    // ignored.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) err->dataEnded = true;
}
void JpegNoOutput(j_common_ptr) {}

// Called by libjpeg as it works. Past 500 input scans it raises a fatal error, which jumps out of
// the decode like any other.
void JpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto *dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxProgressiveScans) {
        cinfo->err->error_exit(cinfo);
    }
}

// Installed before jpeg_create_*, so errors raised during creation already jump.
void InstallErrorManager(JpegErrorManager &err) {
    jpeg_std_error(&err.base);
    err.base.error_exit = JpegErrorExit;
    err.base.emit_message = JpegWarning;
    err.dataEnded = false;
    err.base.output_message = JpegNoOutput;
}

// Converts JFIF density to dots per inch. Unit 1 is already per inch and unit 2 per centimetre, so
// 118 per cm gives 118 * 2.54 + 0.5 = 300. Unit 0 carries only an aspect ratio and yields 0,
// marking the resolution unknown.
int DpiFromDensity(int unit, int density) {
    if (density <= 0) return 0;
    if (unit == 1) return density;                                  // dots per inch
    if (unit == 2) return static_cast<int>(density * 2.54 + 0.5);  // dots per cm
    return 0;                                                       // aspect ratio only
}

// setjmp must live in the function whose locals survive the jump, so every
// libjpeg call of a decode sits in this one function.
bool DecodeJpegImpl(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    std::memset(&cinfo, 0, sizeof(cinfo));
    InstallErrorManager(err);
    cinfo.err = &err.base;
    // Every libjpeg error lands here; the object is destroyed and the decode fails.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Caps libjpeg's working memory, which for progressive files holds the whole coefficient
    // image.
    cinfo.mem->max_memory_to_use = kMaxJpegWorkMemory;
    progress.progress_monitor = JpegProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, const_cast<unsigned char *>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Gray stays gray; everything else comes out in the image's blue, green,
    // red order (or red, green, blue, swapped below, where the decoder cannot).
#ifdef JCS_EXTENSIONS
    const J_COLOR_SPACE colorOut = JCS_EXT_BGR;
#else
    const J_COLOR_SPACE colorOut = JCS_RGB;
#endif
    if (cinfo.jpeg_color_space != JCS_GRAYSCALE) cinfo.out_color_space = colorOut;
    // Computes output size and component count without decoding, so the header can be filled and
    // checked first.
    jpeg_calc_output_dimensions(&cinfo);
    header.width = static_cast<int>(cinfo.output_width);
    header.height = static_cast<int>(cinfo.output_height);
    int components = cinfo.out_color_components;
    // Component counts other than 1 or 3 give depth 0 and are refused.
    header.bitsPerPixel = components == 1 ? 8 : components == 3 ? 24 : 0;
    header.xDpi = DpiFromDensity(cinfo.density_unit, cinfo.X_density);
    header.yDpi = DpiFromDensity(cinfo.density_unit, cinfo.Y_density);
    header.dpiKnown = header.xDpi > 0 && header.yDpi > 0;
    if (header.bitsPerPixel == 0 || !IsAcceptableSize(header.width, header.height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!image) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    if (!AllocateDecoded(*image, header)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    // Decompression is refused if the output shape differs from the one the rows were allocated
    // for, since the scanlines would not fit them.
    if (static_cast<int>(cinfo.output_width) != header.width ||
        static_cast<int>(cinfo.output_height) != header.height ||
        cinfo.output_components != components) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        // Decodes straight into the image's row, one scanline per call.
        JSAMPROW row = image->rows[cinfo.output_scanline];
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    }
    // dataEnded is read before destroy. A truncated file fails even though libjpeg filled in the
    // missing rows.
    bool complete = !err.dataEnded;
    jpeg_destroy_decompress(&cinfo);
    if (!complete) return false;
    // Only the fallback without libjpeg's BGR output swaps red and blue here.
    if (components == 3 && colorOut == JCS_RGB) {
        for (int y = 0; y < image->height; ++y) {
            uint8_t *p = image->rows[y];
            for (int x = 0; x < image->width; ++x, p += 3) std::swap(p[0], p[2]);
        }
    }
    return true;
}

// Holds the buffer jpeg_mem_dest allocates with malloc and frees it on scope exit. It lives in
// EncodeJpeg, outside the function that calls setjmp, so a longjmp, which runs no destructors,
// cannot leak it. The line buffer is passed in for the same reason.
struct JpegBuffer {
    unsigned char *data = nullptr;
    ~JpegBuffer() { std::free(data); }
};

bool EncodeJpegImpl(const CRawImage &image, int quality, std::vector<uint8_t> &out,
                    JpegBuffer &buffer, std::vector<uint8_t> &line) {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    std::memset(&cinfo, 0, sizeof(cinfo));
    InstallErrorManager(err);
    cinfo.err = &err.base;
    unsigned long length = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer.data, &length);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    // libjpeg is fed red, green, blue; 1-bit and 8-bit images go in as gray.
    bool color = image.bitsPerPixel == 24;
    cinfo.input_components = color ? 3 : 1;
    cinfo.in_color_space = color ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Resolution is written only when both values fit the 16-bit JFIF fields, and then in dots per
    // inch.
    if (image.xDpi > 0 && image.xDpi <= 65535 && image.yDpi > 0 && image.yDpi <= 65535) {
        cinfo.density_unit = 1;
        cinfo.X_density = static_cast<UINT16>(image.xDpi);
        cinfo.Y_density = static_cast<UINT16>(image.yDpi);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t *src = image.rows[cinfo.next_scanline];
        uint8_t *dst = line.data();
        if (image.bitsPerPixel == 24) {
            for (int x = 0; x < image.width; ++x, src += 3, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
        } else if (image.bitsPerPixel == 8) {
            std::memcpy(dst, src, static_cast<size_t>(image.width));
        } else {
            for (int x = 0; x < image.width; ++x)
                dst[x] = (src[x >> 3] & BitMask(x)) ? 0 : 255;
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // length is known only after jpeg_finish_compress has flushed the destination.
    if (!buffer.data || length == 0) return false;
    out.assign(buffer.data, buffer.data + length);
    return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t *data, size_t size, CRawImage *image, ImageHeader &header) {
    header = ImageHeader();
    if (!data || size < 4) return false;
    return DecodeJpegImpl(data, size, image, header);
}

bool EncodeJpeg(const CRawImage &image, int quality, std::vector<uint8_t> &out) {
    out.clear();
    // 65500 is libjpeg's largest dimension.
    if (image.IsEmpty() || image.width <= 0 || image.height <= 0 || image.width > 65500 ||
        image.height > 65500)
        return false;
    if (image.bitsPerPixel != 1 && image.bitsPerPixel != 8 && image.bitsPerPixel != 24)
        return false;
    if (quality < 1) quality = 1;
    if (quality > 100) quality = 100;
    JpegBuffer buffer;
    // Three bytes per pixel is enough for every input depth.
    std::vector<uint8_t> line(static_cast<size_t>(image.width) * 3);
    return EncodeJpegImpl(image, quality, out, buffer, line);
}
