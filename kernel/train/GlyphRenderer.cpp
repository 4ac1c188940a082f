/*
 * Turns one character of one font into a degraded grayscale crop, and provides the seeded random
 * source that drives the degradation. RandomParams draws a set of distortions. Render loads the
 * glyph outline through FreeType under a rotation, shear and width transform, optionally emboldens
 * it, and rasterises its coverage onto a padded float canvas. It then blurs the canvas, cuts the
 * ink box, and maps coverage to gray with slope, noise, optional thresholding and block
 * quantisation. A renderer keeps one FreeType library and face for its lifetime and reuses canvas_
 * and scratch_, so one renderer must not serve two threads at once.
 */
#include "kernel/train/GlyphRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace glyph {

// Each call advances the state by a fixed step and scrambles the result, so the whole sequence
// depends only on the seed.
uint64_t SampleRandom::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 53 bits scaled by 2^-53 give a value in [0, 1), so the result never reaches hi.
double SampleRandom::Uniform(double lo, double hi) { return lo + (hi - lo) * double(Next() >> 11) * 0x1.0p-53; }

// Box-Muller transform. It consumes two uniform draws to produce one standard normal, and u1 is
// floored so the log never sees zero.
double SampleRandom::Gaussian() {
    const double u1 = std::max(1e-12, Uniform(0.0, 1.0));
    const double u2 = Uniform(0.0, 1.0);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

GlyphRenderer::GlyphRenderer() { FT_Init_FreeType(&library_); }

GlyphRenderer::~GlyphRenderer() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

bool GlyphRenderer::Open(const std::string &path, int faceIndex) {
    // Open refuses to load a face while library_ is null.
    if (!library_) return false;
    if (face_) FT_Done_Face(face_);
    face_ = nullptr;
    return FT_New_Face(library_, path.c_str(), faceIndex, &face_) == 0;
}

// FreeType returns glyph index 0 for a character the face does not map.
bool GlyphRenderer::HasGlyph(uint32_t code) const { return face_ && FT_Get_Char_Index(face_, code) != 0; }

RenderParams GlyphRenderer::RandomParams(SampleRandom &random, bool degraded) {
    RenderParams p;
    // Sizes spread evenly on a log scale over 12..64 pixels.
    p.pixelSize = int(std::lround(std::exp(random.Uniform(std::log(12.0), std::log(64.0)))));
    const double spread = degraded ? 1.0 : 0.5;
    p.rotationDeg = random.Gaussian() * 1.5 * spread;
    p.shear = random.Gaussian() * 0.04 * spread;
    p.xScale = std::exp(random.Gaussian() * 0.07);
    // Scaled by size, so growth is proportional to the glyph. For example, a draw of 1.0 with
    // spread 0.5 at 64 pixels gives 1.0 pixel.
    p.embolden = random.Chance(0.4) ? random.Uniform(-0.4, 1.0) * spread * p.pixelSize / 32.0 : 0.0;
    p.blurSigma = random.Chance(0.6) ? random.Uniform(0.2, degraded ? 1.3 : 0.9) : 0.0;
    p.noiseSigma = random.Chance(0.5) ? random.Uniform(0.0, degraded ? 14.0 : 6.0) : 0.0;
    p.background = int(random.Uniform(degraded ? 150 : 190, 256));
    p.foreground = int(random.Uniform(0, degraded ? 110 : 70));
    p.backgroundSlope = random.Chance(0.3) ? random.Gaussian() * 20.0 * spread : 0.0;
    // The threshold sits near the midpoint between ground and ink, jittered by about 20 gray
    // levels.
    p.binariseAt = random.Chance(0.15) ? (p.background + p.foreground) / 2 + int(random.Gaussian() * 20) : -1;
    p.looseLeft = random.Chance(0.3) ? 1 : 0;
    p.looseRight = random.Chance(0.3) ? 1 : 0;
    p.looseTop = random.Chance(0.3) ? 1 : 0;
    p.looseBottom = random.Chance(0.3) ? 1 : 0;
    // Block quantisation only ever applies to degraded samples.
    p.jpegLikeQuant = degraded && random.Chance(0.2) ? int(random.Uniform(6, 16)) : 0;
    return p;
}

namespace {

// Separable blur: a horizontal pass into scratch, then a vertical pass back into image, with edge
// pixels repeated. The kernel radius is ceil(3 sigma), at least 1, normalised to sum to 1. For
// example, sigma 0.9 gives radius 3 and 7 taps.
void GaussianBlur(std::vector<float> &image, std::vector<float> &scratch, int width, int height, double sigma) {
    const int radius = std::max(1, int(std::ceil(sigma * 3.0)));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
    for (float &k : kernel) k /= sum;
    scratch.assign(image.size(), 0.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float acc = 0.0f;
            for (int k = -radius; k <= radius; ++k) acc += kernel[k + radius] * image[y * width + std::clamp(x + k, 0, width - 1)];
            scratch[y * width + x] = acc;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float acc = 0.0f;
            for (int k = -radius; k <= radius; ++k) acc += kernel[k + radius] * scratch[std::clamp(y + k, 0, height - 1) * width + x];
            image[y * width + x] = acc;
        }
}

}  // namespace

bool GlyphRenderer::Render(uint32_t code, const RenderParams &params, SampleRandom &random, GrayCrop *crop) {
    if (!face_ || !HasGlyph(code)) return false;
    // The requested size is clamped to 4..400 pixels before FreeType sees it.
    if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(std::clamp(params.pixelSize, 4, 400))) != 0) return false;
    const double angle = params.rotationDeg * 3.14159265358979 / 180.0;
    FT_Matrix matrix;
    // FT_Matrix uses 16.16 fixed point, hence the factor 65536. xScale only scales the x row, and
    // shear is added to the x-from-y term.
    matrix.xx = FT_Fixed(std::cos(angle) * params.xScale * 65536.0);
    matrix.xy = FT_Fixed((-std::sin(angle) + params.shear) * params.xScale * 65536.0);
    matrix.yx = FT_Fixed(std::sin(angle) * 65536.0);
    matrix.yy = FT_Fixed(std::cos(angle) * 65536.0);
    FT_Set_Transform(face_, &matrix, nullptr);
    // No embedded bitmaps and no hinting, so the transform and emboldening always act on an
    // outline.
    if (FT_Load_Char(face_, code, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
    FT_GlyphSlot slot = face_->glyph;
    // FT_Outline_Embolden takes 26.6 units, hence pixels times 64.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && params.embolden != 0.0)
        FT_Outline_Embolden(&slot->outline, FT_Pos(params.embolden * 64.0));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap &bitmap = slot->bitmap;
    // Only 8-bit gray coverage is accepted, since the copy below reads one byte per pixel.
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;

    // Canvas with room for blur; coverage 0..1.
    const int pad = 6;
    // Six pixels of padding on each side leave room for the blur to spread ink without clipping
    // it.
    const int width = int(bitmap.width) + 2 * pad, height = int(bitmap.rows) + 2 * pad;
    canvas_.assign(size_t(width) * height, 0.0f);
    for (unsigned y = 0; y < bitmap.rows; ++y)
        for (unsigned x = 0; x < bitmap.width; ++x)
            canvas_[(y + pad) * width + x + pad] = bitmap.buffer[y * bitmap.pitch + x] / 255.0f;
    if (params.blurSigma > 0.05) GaussianBlur(canvas_, scratch_, width, height, params.blurSigma);

    // Ink box as a binarising segmenter would cut it: half way between the
    // ground and the darkest ink, which blur makes lighter than full cover.
    float peak = 0.0f;
    for (float v : canvas_) peak = std::max(peak, v);
    // Half the peak coverage is used because blur lowers the peak below 1. A peak of 0.05 or less
    // counts as no ink, and Render returns false.
    const float threshold = 0.5f * peak;
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (canvas_[y * width + x] >= threshold && peak > 0.05f) {
                x0 = std::min(x0, x); x1 = std::max(x1, x);
                y0 = std::min(y0, y); y1 = std::max(y1, y);
            }
    if (x1 < 0) return false;
    // The optional loose margins widen the box by one pixel per side, clipped to the canvas.
    x0 = std::max(0, x0 - params.looseLeft);
    y0 = std::max(0, y0 - params.looseTop);
    x1 = std::min(width - 1, x1 + params.looseRight);
    y1 = std::min(height - 1, y1 + params.looseBottom);
    // Crop sides are capped at 255, keeping the top-left part of a larger box.
    crop->width = std::min(255, x1 - x0 + 1);
    crop->height = std::min(255, y1 - y0 + 1);
    crop->pixels.resize(size_t(crop->width) * crop->height);
    const double contrast = params.background - params.foreground;
    for (int y = 0; y < crop->height; ++y)
        for (int x = 0; x < crop->width; ++x) {
            const float ink = canvas_[(y + y0) * width + x + x0];
            // Coverage 0 maps to background and coverage 1 maps to foreground.
            double v = params.background - ink * contrast;
            // The slope runs from -slope/2 at the left edge to nearly +slope/2 at the right.
            v += params.backgroundSlope * (double(x) / std::max(1, crop->width) - 0.5);
            if (params.noiseSigma > 0) v += random.Gaussian() * params.noiseSigma;
            // Thresholding comes after slope and noise, so those can push pixels across it.
            if (params.binariseAt >= 0) v = v < params.binariseAt ? params.foreground : params.background;
            crop->pixels[y * crop->width + x] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    if (params.jpegLikeQuant > 0) {
        // Coarse 8x8 block artefacts: pull each pixel toward its block mean.
        const int q = params.jpegLikeQuant;
        for (int by = 0; by < crop->height; by += 8)
            for (int bx = 0; bx < crop->width; bx += 8) {
                const int ex = std::min(bx + 8, crop->width), ey = std::min(by + 8, crop->height);
                double sum = 0;
                for (int y = by; y < ey; ++y)
                    for (int x = bx; x < ex; ++x) sum += crop->pixels[y * crop->width + x];
                const double mean = sum / ((ex - bx) * (ey - by));
                for (int y = by; y < ey; ++y)
                    for (int x = bx; x < ex; ++x) {
                        uint8_t &p = crop->pixels[y * crop->width + x];
                        // The offset from the block mean is rounded to a multiple of q. For
                        // example, with q 10, mean 120 and pixel 134, round(1.4) * 10 = 10 gives
                        // 130.
                        const double residual = std::round((p - mean) / q) * q;
                        p = uint8_t(std::clamp(std::lround(mean + residual), 0L, 255L));
                    }
            }
    }
    return true;
}

}  // namespace glyph
