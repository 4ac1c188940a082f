/*
 * Renders UTF-8 text with FreeType into an 8-bit grey image. A first pass adds up the glyph
 * advances to size the image, and a second pass draws each glyph's coverage, darkening a ground of
 * 235 towards 25. A font that cannot be opened returns false before any image is created.
 */
#include "TextLineRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/KxText.h"

std::string FindFont(std::initializer_list<const char *> candidates) {
    for (const char *path : candidates)
        if (std::ifstream(path).good()) return path;
    return std::string();
}

bool RenderTextLine(const std::string &fontPath, const std::string &text, int pixelSize,
                    int margin, CRawImage &out) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    if (FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(lib);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    KXString codes = KxFromUtf8(text);
    // Height comes from the pixel size, not from the font's metrics: pixelSize 30 and margin 4
    // give 30 + 10 + 8 = 48 rows.
    int ascent = pixelSize, descent = pixelSize / 3;
    int width = margin;
    for (KXChar c : codes)
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += face->glyph->advance.x >> 6;
    width += margin;
    int height = ascent + descent + 2 * margin;
    // The width is at least 1, for empty text with no margin.
    bool ok = out.Create(std::max(width, 1), height, 8, 300) != 0;
    for (int y = 0; ok && y < height; ++y) std::memset(out.rows[y], 235, static_cast<size_t>(width));
    int penX = margin, baseline = margin + ascent;
    for (KXChar c : codes) {
        if (!ok || FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap &bm = face->glyph->bitmap;
        int x0 = penX + face->glyph->bitmap_left, y0 = baseline - face->glyph->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned col = 0; col < bm.width; ++col) {
                int x = x0 + static_cast<int>(col), y = y0 + static_cast<int>(r);
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                int a = bm.buffer[r * bm.pitch + col];
                // Coverage maps linearly: 0 keeps 235, 255 gives 25, 128 gives 130.
                int v = 235 - (235 - 25) * a / 255;
                // Taking the minimum keeps overlapping glyph pixels at the darker value.
                out.rows[y][x] = static_cast<uint8_t>(std::min<int>(out.rows[y][x], v));
            }
        penX += face->glyph->advance.x >> 6;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return ok;
}
