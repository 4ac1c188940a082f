/*
 * Carries out the rotations declared in Rotation.h for images of 1, 8 or 24 bits. QuarterTurn
 * permutes pixels exactly; RotateBySlope sends 1-bit images to a forward mapping of black pixels
 * and deeper ones to a two-shear backward mapping; RotateByAngle traces every output pixel back
 * about the two centres with nearest or bilinear sampling. Each writes into a separate dst,
 * refuses dst == src, and either relies on the zeroed buffer from Create or fills the canvas
 * itself; the in-place forms go through ReplaceWithResult.
 */
#include "image/Rotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/PixelOps.h"

namespace {

bool Usable(const CRawImage &image) {
    return !image.IsEmpty() && IsSupportedDepth(image.bitsPerPixel);
}

}  // namespace

bool QuarterTurn(const CRawImage &src, CRawImage &dst, int turns) {
    if (&src == &dst || !Usable(src)) return false;
    // Zero turns copies before the range check is reached.
    if (turns == 0) return dst.CopyFrom(src);
    if (turns < 1 || turns > 3) return false;
    const int w = src.width, h = src.height;
    // Quarter turns swap the sides: 100 x 40 becomes 40 x 100.
    const int outW = turns == 2 ? w : h, outH = turns == 2 ? h : w;
    if (!CreateLike(dst, src, outW, outH, src.bitsPerPixel)) return false;
    // 1-bit outputs only ever set black bits, relying on the zeroed, white buffer Create leaves.
    if (turns == 2) {
        // Swap-free: each output row is a mirrored source row.
        for (int y = 0; y < h; ++y) {
            const uint8_t *s = src.rows[h - 1 - y];
            uint8_t *d = dst.rows[y];
            if (src.bitsPerPixel == 1) {
                for (int x = 0; x < w; ++x)
                    if (s[x >> 3] & BitMask(x)) dst.SetBit(w - 1 - x, y, true);
            } else {
                const int ch = BytesPerPixel(src.bitsPerPixel);
                for (int x = 0; x < w; ++x)
                    std::memcpy(d + (w - 1 - x) * ch, s + x * ch, ch);
            }
        }
        return true;
    }
    // One turn: (x, y) -> (h - 1 - y, x); three: (x, y) -> (y, w - 1 - x).
    for (int y = 0; y < h; ++y) {
        const uint8_t *s = src.rows[y];
        // dx is the destination column of source row y: with one turn row 0 lands in the rightmost
        // column h - 1, with three in column 0.
        const int dx = turns == 1 ? h - 1 - y : y;
        if (src.bitsPerPixel == 1) {
            for (int x = 0; x < w; ++x)
                if (s[x >> 3] & BitMask(x)) dst.SetBit(dx, turns == 1 ? x : w - 1 - x, true);
        } else if (src.bitsPerPixel == 8) {
            // Each pixel of an 8-bit source row lands in a different output row, one byte at
            // column dx.
            for (int x = 0; x < w; ++x) dst.rows[turns == 1 ? x : w - 1 - x][dx] = s[x];
        } else {
            for (int x = 0; x < w; ++x)
                std::memcpy(dst.rows[turns == 1 ? x : w - 1 - x] + dx * 3, s + x * 3, 3);
        }
    }
    return true;
}

bool QuarterTurnInPlace(CRawImage &image, int turns) {
    // Zero turns touches nothing and only reports whether the image is usable.
    if (turns == 0) return Usable(image);
    return ReplaceWithResult(image, [&](const CRawImage &src, CRawImage &dst) {
        return QuarterTurn(src, dst, turns);
    });
}

namespace {

// Forward mapping: each black source pixel is turned about (width / 2, height / 2) and set where
// it lands, so white pixels cost nothing.
bool RotateBinaryBySlope(const CRawImage &src, CRawImage &dst, double slope) {
    if (!CreateLike(dst, src, src.width, src.height, 1)) return false;
    dst.xDpi = dst.yDpi = 300;
    const double a = std::atan(slope), c = std::cos(a), s = std::sin(a);
    const int cx = src.width / 2, cy = src.height / 2;
    for (int y = 0; y < src.height; ++y) {
        const uint8_t *row = src.rows[y];
        for (int x = 0; x < src.width; ++x) {
            if (!(row[x >> 3] & BitMask(x))) continue;
            const double nx = cx + (x - cx) * c + (y - cy) * s;
            const double ny = cy + (y - cy) * c - (x - cx) * s;
            // The bound is -1 rather than 0 because the cast truncates toward zero, so a position
            // in (-1, 0) lands on column or row 0.
            if (nx <= -1.0 || ny <= -1.0 || nx >= src.width || ny >= src.height) continue;
            dst.SetBit(static_cast<int>(nx), static_cast<int>(ny), true);
        }
    }
    return true;
}

// Two shears with nearest sampling on a canvas grown by the sheared margins;
// every output pixel is traced back through both shears in one pass.
bool ShearBySlope(const CRawImage &src, CRawImage &dst, double slope) {
    const double s = std::fabs(slope);
    const double growX = src.height * s, growY = src.width * s;
    // Checked in double before the int casts, and a NaN fails here too. Example: 2000 x 1000 at
    // slope 0.01 gives ox = 10 and oy = 20, a 2010 x 1020 canvas.
    if (!(growX < 1e8 && growY < 1e8)) return false;
    const int ox = static_cast<int>(growX), oy = static_cast<int>(growY);
    const int64_t cw64 = static_cast<int64_t>(src.width) + ox, ch64 = static_cast<int64_t>(src.height) + oy;
    if (cw64 * ch64 > CRawImage::kMaxPixels) return false;
    const int cw = static_cast<int>(cw64), chgt = static_cast<int>(ch64);
    if (!CreateLike(dst, src, cw, chgt, src.bitsPerPixel)) return false;
    dst.xDpi = dst.yDpi = 300;
    const int bpp = BytesPerPixel(src.bitsPerPixel);
    // White fill: canvas pixels whose trace leaves the canvas or the source keep it.
    std::memset(dst.pixels, 255, static_cast<size_t>(dst.rowStride) * dst.height);
    // shift rounds s * v to the nearest whole pixel for non-negative v.
    auto shift = [s](double v) { return static_cast<int>(s * v + 0.5); };
    for (int y = 0; y < chgt; ++y) {
        uint8_t *d = dst.rows[y];
        for (int x = 0; x < cw; ++x) {
            int x0, y0;
            if (slope > 0) {
                // Rows first (shifted by s * (canvasHeight - y)), then columns by s * x.
                const int y1 = y + shift(x);
                if (y1 >= chgt) continue;
                x0 = x + shift(chgt - y1);
                y0 = y1;
            } else {
                // Columns first (shifted by |s| * (canvasWidth - x)), then rows by |s| * y.
                const int x1 = x + shift(y);
                if (x1 >= cw) continue;
                y0 = y + shift(cw - x1);
                x0 = x1;
            }
            // Subtracting the margins ox and oy turns canvas coordinates into source coordinates.
            const int sx = x0 - ox, sy = y0 - oy;
            if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height) continue;
            std::memcpy(d + x * bpp, src.rows[sy] + sx * bpp, bpp);
        }
    }
    return true;
}

}  // namespace

bool RotateBySlope(const CRawImage &src, CRawImage &dst, double slope) {
    if (&src == &dst || !Usable(src)) return false;
    // The negated test sends a NaN slope to the copy along with tiny ones; an infinity passes it
    // and is refused on the next line.
    if (!(std::fabs(slope) >= 1e-7)) return dst.CopyFrom(src);
    if (!std::isfinite(slope)) return false;
    return src.bitsPerPixel == 1 ? RotateBinaryBySlope(src, dst, slope)
                                 : ShearBySlope(src, dst, slope);
}

bool RotateByAngle(const CRawImage &src, CRawImage &dst, double angle,
                   const RotationOptions &options) {
    if (&src == &dst || !Usable(src)) return false;
    if (!(std::fabs(angle) >= 1e-7)) return dst.CopyFrom(src);
    if (!std::isfinite(angle)) return false;

    const double c = std::cos(angle), s = std::sin(angle);
    int outW = src.width, outH = src.height;
    // Without keepSize the output spans the turned extents of the pixel-centre spans width - 1 and
    // height - 1, rounded, and is at least 1 x 1.
    if (!options.keepSize) {
        const double spanX = src.width - 1, spanY = src.height - 1;
        outW = static_cast<int>(std::fabs(spanX * c) + std::fabs(spanY * s) + 0.5);
        outH = static_cast<int>(std::fabs(spanX * s) + std::fabs(spanY * c) + 0.5);
        outW = std::max(outW, 1);
        outH = std::max(outH, 1);
    }
    // Create does not apply its dpi argument when it reuses a buffer, hence the explicit 300
    // below.
    if (!dst.Create(outW, outH, src.bitsPerPixel, 300)) return false;
    dst.xDpi = dst.yDpi = 300;
    const bool fillWhite = options.whiteFill;
    // White is 0 in 1-bit images, where a set bit is black, and 255 in 8 and 24 bits; black is the
    // reverse.
    const uint8_t fillByte = src.bitsPerPixel == 1 ? (fillWhite ? 0 : 255) : (fillWhite ? 255 : 0);
    std::memset(dst.pixels, fillByte, static_cast<size_t>(dst.rowStride) * dst.height);

    // Source position of an output pixel: its offset from the output centre
    // turned back by the angle. A positive angle turns the content clockwise
    // on screen, undoing the skew EstimateSkew reports for rising lines.
    const double ocx = (outW - 1) / 2.0, ocy = (outH - 1) / 2.0;
    const double scx = (src.width - 1) / 2.0, scy = (src.height - 1) / 2.0;
    const int bpp = BytesPerPixel(src.bitsPerPixel);
    // 1-bit images always take the nearest pixel, whatever the option says.
    const bool bilinear = options.bilinear && src.bitsPerPixel != 1;
    for (int y = 0; y < outH; ++y) {
        const double dy = y - ocy;
        uint8_t *d = dst.rows[y];
        // Source position of x = 0, then one step per output column.
        double px = scx - ocx * c + dy * s;
        double py = scy + ocx * s + dy * c;
        // One output column moves the source position by (cos, -sin), matching px = scx + (x -
        // ocx) c + dy s and py = scy - (x - ocx) s + dy c without a multiply per pixel.
        for (int x = 0; x < outW; ++x, px += c, py -= s) {
            if (!bilinear) {
                // The limits -0.5 and size - 0.5 keep px + 0.5 and py + 0.5 inside the source
                // after the truncating cast; positions outside keep the fill.
                if (px < -0.5 || py < -0.5 || px >= src.width - 0.5 || py >= src.height - 0.5) continue;
                const int sx = static_cast<int>(px + 0.5), sy = static_cast<int>(py + 0.5);
                if (src.bitsPerPixel == 1) {
                    // The 1-bit output sets or clears its bit, overwriting the fill byte either
                    // way.
                    if (src.rows[sy][sx >> 3] & BitMask(sx)) d[x >> 3] |= BitMask(x);
                    else d[x >> 3] &= static_cast<uint8_t>(~BitMask(x));
                } else if (bpp == 1) {
                    d[x] = src.rows[sy][sx];
                } else {
                    std::memcpy(d + x * 3, src.rows[sy] + sx * 3, 3);
                }
                continue;
            }
            if (px < 0 || py < 0 || px > src.width - 1 || py > src.height - 1) continue;
            const int x0 = static_cast<int>(px), y0 = static_cast<int>(py);
            // At the last column or row the second neighbour is clamped onto the first, so px =
            // width - 1 exactly still samples.
            const int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
            // Weights in 1/256 steps keep the blend in integers.
            const int fx = static_cast<int>((px - x0) * 256), fy = static_cast<int>((py - y0) * 256);
            const uint8_t *r0 = src.rows[y0], *r1 = src.rows[y1];
            for (int k = 0; k < bpp; ++k) {
                const int top = r0[x0 * bpp + k] * (256 - fx) + r0[x1 * bpp + k] * fx;
                const int bottom = r1[x0 * bpp + k] * (256 - fx) + r1[x1 * bpp + k] * fx;
                // The two weights multiply to steps of 1/65536, and adding 32768 rounds. E.g.
                // neighbours 0 and 255 with fx = 128 and fy = 0: top = 32640, v = (32640 * 256 +
                // 32768) >> 16 = 128.
                const int v = (top * (256 - fy) + bottom * fy + 32768) >> 16;
                d[x * bpp + k] = static_cast<uint8_t>(std::min(v, 255));
            }
        }
    }
    return true;
}

bool RotateByAngleInPlace(CRawImage &image, double angle, const RotationOptions &options) {
    return ReplaceWithResult(image, [&](const CRawImage &src, CRawImage &dst) {
        return RotateByAngle(src, dst, angle, options);
    });
}
