// Builders and readers for small test images.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/QuadWarp.h"
#include "image/RawImage.h"

// WarpPerspective with the eight corner coordinates written in place.
inline bool Warp(const CRawImage &src, CRawImage &dst, const std::array<float, 8> &corners,
                 int targetWidth, int targetHeight) {
    // WarpPerspective takes the corners through a plain pointer, and the fixed-size array makes
    // every call site supply exactly eight floats.
    return WarpPerspective(src, dst, corners.data(), targetWidth, targetHeight);
}

// 8-bit image from rows of gray values.
inline CRawImage MakeGray(const std::vector<std::vector<int>> &values, int dpi = 300) {
    CRawImage img;
    const int h = static_cast<int>(values.size());
    // Only the first row sets the width, so every row must be at least that long. An empty list
    // gives width 0, which Create refuses (see RawImageTest), and EXPECT_TRUE then reports the
    // failure.
    const int w = h ? static_cast<int>(values[0].size()) : 0;
    EXPECT_TRUE(img.Create(w, h, 8, dpi));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.rows[y][x] = static_cast<uint8_t>(values[y][x]);
    return img;
}

inline CRawImage MakeUniform(int w, int h, int bpp, int value) {
    CRawImage img;
    EXPECT_TRUE(img.Create(w, h, bpp, 300));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * (bpp / 8); ++x) img.rows[y][x] = static_cast<uint8_t>(value);
    return img;
}

// 1-bit image from strings: '#' black, anything else white.
inline CRawImage MakeBinary(const std::vector<std::string> &lines) {
    CRawImage img;
    const int h = static_cast<int>(lines.size());
    const int w = h ? static_cast<int>(lines[0].size()) : 0;
    EXPECT_TRUE(img.Create(w, h, 1, 300));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.SetBit(x, y, lines[y][x] == '#');
    return img;
}

inline std::vector<std::string> BinaryRows(const CRawImage &img) {
    std::vector<std::string> out;
    for (int y = 0; y < img.height; ++y) {
        std::string s;
        // Writes '.' for white, so a round trip through MakeBinary gives back the same strings
        // only when they use '#' and '.'.
        for (int x = 0; x < img.width; ++x) s += img.GetBit(x, y) ? '#' : '.';
        out.push_back(s);
    }
    return out;
}

inline std::vector<std::vector<int>> GrayRows(const CRawImage &img) {
    std::vector<std::vector<int>> out;
    // ch is bytes per pixel, so colour rows come out as interleaved b, g, r values. For 1-bit
    // images ch is 0 and each row comes out empty.
    const int ch = img.bitsPerPixel / 8;
    for (int y = 0; y < img.height; ++y) {
        std::vector<int> r;
        for (int x = 0; x < img.width * ch; ++x) r.push_back(img.rows[y][x]);
        out.push_back(r);
    }
    return out;
}

// Deterministic pseudo-random gray image.
inline CRawImage MakeNoise(int w, int h, uint32_t seed = 1) {
    CRawImage img;
    EXPECT_TRUE(img.Create(w, h, 8, 300));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A linear congruential step whose unsigned arithmetic wraps modulo 2^32. The cast
            // keeps bits 16 to 23, so the same seed always gives the same image.
            seed = seed * 1103515245u + 12345u;
            img.rows[y][x] = static_cast<uint8_t>(seed >> 16);
        }
    return img;
}

inline CRawImage MakeColor(int w, int h, int b, int g, int r) {
    CRawImage img;
    EXPECT_TRUE(img.Create(w, h, 24, 300));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Bytes within a 24-bit pixel run blue, green, red, which is the order of the
            // parameters.
            img.rows[y][3 * x] = static_cast<uint8_t>(b);
            img.rows[y][3 * x + 1] = static_cast<uint8_t>(g);
            img.rows[y][3 * x + 2] = static_cast<uint8_t>(r);
        }
    return img;
}
