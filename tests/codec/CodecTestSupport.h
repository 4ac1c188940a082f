// Images, files and a scratch folder for the codec tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/KxText.h"
#include "image/RawImage.h"

// A test image whose pixels differ in every row and column, so that flips,
// channel swaps and shifted rows show. Widths that are not multiples of 8 or 4
// exercise the row padding.
inline CRawImage MakePattern(int width, int height, int bitsPerPixel, int dpi = 300) {
    CRawImage image;
    EXPECT_TRUE(image.Create(width, height, bitsPerPixel, dpi));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (bitsPerPixel == 1) {
                image.SetBit(x, y, ((x * 7 + y * 3) % 5) < 2 || x == 0);
            } else if (bitsPerPixel == 8) {
                image.rows[y][x] = static_cast<uint8_t>((x * 16 + y * 5) & 0xFF);
            } else {
                uint8_t *p = image.rows[y] + 3 * x;
                p[0] = static_cast<uint8_t>(x * 9);          // blue
                p[1] = static_cast<uint8_t>(y * 11);         // green
                p[2] = static_cast<uint8_t>(255 - x * 4);    // red
            }
        }
    }
    return image;
}

// A smooth colour image that lossy codecs keep close to the original.
inline CRawImage MakeSmooth(int width, int height, int bitsPerPixel) {
    CRawImage image;
    EXPECT_TRUE(image.Create(width, height, bitsPerPixel, 300));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (bitsPerPixel == 8) {
                image.rows[y][x] = static_cast<uint8_t>(40 + (x * 150) / width);
            } else {
                uint8_t *p = image.rows[y] + 3 * x;
                p[0] = 30;                                                  // blue low
                p[1] = static_cast<uint8_t>(60 + (y * 100) / height);      // green ramp
                p[2] = 220;                                                 // red high
            }
        }
    return image;
}

// Same size, depth and every used pixel byte (row padding ignored).
inline ::testing::AssertionResult SamePixels(const CRawImage &a, const CRawImage &b) {
    if (a.IsEmpty() || b.IsEmpty()) return ::testing::AssertionFailure() << "empty image";
    if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel)
        return ::testing::AssertionFailure()
               << a.width << "x" << a.height << "x" << a.bitsPerPixel << " vs " << b.width << "x"
               << b.height << "x" << b.bitsPerPixel;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.bitsPerPixel == 1) {
                if (a.GetBit(x, y) != b.GetBit(x, y))
                    return ::testing::AssertionFailure() << "bit differs at " << x << "," << y;
            } else {
                int n = a.bitsPerPixel / 8;
                for (int c = 0; c < n; ++c)
                    if (a.rows[y][x * n + c] != b.rows[y][x * n + c])
                        return ::testing::AssertionFailure()
                               << "byte " << c << " differs at " << x << "," << y << ": "
                               << int(a.rows[y][x * n + c]) << " vs " << int(b.rows[y][x * n + c]);
            }
        }
    return ::testing::AssertionSuccess();
}

// Largest difference of any byte of two images of the same geometry.
inline int MaxDifference(const CRawImage &a, const CRawImage &b) {
    int worst = 0;
    int n = a.bitsPerPixel / 8;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width * n; ++x)
            worst = std::max(worst, std::abs(int(a.rows[y][x]) - int(b.rows[y][x])));
    return worst;
}

inline KXString Wide(const std::string &text) { return KxFromUtf8(text); }

// A fresh folder per test, removed afterwards.
class CodecFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kxcodec-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        folder_ = buffer.data();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string Narrow(const std::string &name) const { return folder_ + "/" + name; }
    KXString PathOf(const std::string &name) const { return Wide(Narrow(name)); }
    void WriteBytes(const std::string &name, const std::vector<uint8_t> &bytes) const {
        std::ofstream out(Narrow(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> ReadBytes(const std::string &name) const {
        std::ifstream in(Narrow(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string &name) const { return std::filesystem::exists(Narrow(name)); }

    std::string folder_;
};
