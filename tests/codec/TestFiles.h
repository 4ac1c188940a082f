// Files built byte by byte or with the format libraries directly, so that the
// codecs are checked against something they did not write themselves.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

inline void PutLe16(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    PutLe16(out, at, v & 0xFFFF);
    PutLe16(out, at + 2, v >> 16);
}

// A bottom-up 24-bit BMP of one colour (blue, green, red) at the given
// resolution in dots per metre.
inline std::vector<uint8_t> SolidBmp24(int width, int height, uint8_t blue, uint8_t green,
                                       uint8_t red, int dotsPerMetre = 11811) {
    size_t stride = ((static_cast<size_t>(width) * 3 + 3) / 4) * 4;
    std::vector<uint8_t> out(54 + stride * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out, 2, static_cast<uint32_t>(out.size()));
    PutLe32(out, 10, 54);
    PutLe32(out, 14, 40);
    PutLe32(out, 18, static_cast<uint32_t>(width));
    PutLe32(out, 22, static_cast<uint32_t>(height));
    PutLe16(out, 26, 1);
    PutLe16(out, 28, 24);
    PutLe32(out, 38, static_cast<uint32_t>(dotsPerMetre));
    PutLe32(out, 42, static_cast<uint32_t>(dotsPerMetre));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t *p = out.data() + 54 + y * stride + 3 * x;
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    return out;
}

// A 1-bit BMP with the usual black-then-white palette; `rows` are top first,
// '#' black.
inline std::vector<uint8_t> BinaryBmp(const std::vector<std::string> &rows) {
    int height = static_cast<int>(rows.size());
    int width = static_cast<int>(rows[0].size());
    size_t stride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    std::vector<uint8_t> out(62 + stride * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out, 2, static_cast<uint32_t>(out.size()));
    PutLe32(out, 10, 62);
    PutLe32(out, 14, 40);
    PutLe32(out, 18, static_cast<uint32_t>(width));
    PutLe32(out, 22, static_cast<uint32_t>(height));
    PutLe16(out, 26, 1);
    PutLe16(out, 28, 1);
    PutLe32(out, 58, 0x00FFFFFF);  // entry 1 white; entry 0 stays black
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rows[y][x] != '#')
                out[62 + (height - 1 - y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return out;
}

struct TestJpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
};
inline void TestJpegExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<TestJpegError *>(cinfo->err)->jump, 1);
}

// A JPEG of one colour written by libjpeg from red, green, blue samples, with
// a JFIF density (unit 1 = dpi, 2 = dots per cm).
inline std::vector<uint8_t> SolidJpeg(int width, int height, uint8_t red, uint8_t green,
                                      uint8_t blue, int densityUnit = 1, int density = 300) {
    jpeg_compress_struct cinfo;
    TestJpegError err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = TestJpegExit;
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    std::vector<uint8_t> out;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return out;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    cinfo.density_unit = static_cast<UINT8>(densityUnit);
    cinfo.X_density = static_cast<UINT16>(density);
    cinfo.Y_density = static_cast<UINT16>(density);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[3 * x] = red;
        row[3 * x + 1] = green;
        row[3 * x + 2] = blue;
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    out.assign(buffer, buffer + length);
    std::free(buffer);
    return out;
}

// Decodes a PNG with libpng's simplified reader into the requested format
// (PNG_FORMAT_GRAY or PNG_FORMAT_RGB); empty on failure.
inline std::vector<uint8_t> DecodePngPlain(const std::vector<uint8_t> &file, uint32_t format,
                                           int *width = nullptr, int *height = nullptr) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = format;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    if (width) *width = static_cast<int>(image.width);
    if (height) *height = static_cast<int>(image.height);
    return pixels;
}

// A PNG written by libpng's simplified writer from gray or RGB samples.
inline std::vector<uint8_t> EncodePngPlain(int width, int height, uint32_t format,
                                           const std::vector<uint8_t> &pixels) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}
