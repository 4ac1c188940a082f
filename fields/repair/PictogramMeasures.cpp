/*
 * Counts black pixels of one box region by region in a single pass. The box is clipped to the
 * image, and each pixel is tested once and added to every Share tally whose region holds it. Each
 * tally's share then becomes one integer percentage of the result. Regions overlap, so a pixel may
 * fall in several of them or in none.
 */
#include "fields/repair/PictogramMeasures.h"

#include <algorithm>

namespace {

// A region's tally of pixels seen and the black ones among them. Percent truncates, so 2 black of
// 3 gives 66, and a region with no pixels gives 0.
struct Share {
    long black = 0, all = 0;
    void Add(bool ink) {
        ++all;
        black += ink;
    }
    int Percent() const { return all ? static_cast<int>(100 * black / all) : 0; }
};

// Coordinates are image ones; only 1- and 8-bit images get this far.
bool IsBlack(const CRawImage &image, int x, int y) {
    if (image.bitsPerPixel == 1) return image.GetBit(x, y);
    return image.rows[y][x] < 128;
}

}  // namespace

PictogramMeasures MeasurePictogram(const CRawImage &image, const PixelRect &box) {
    PictogramMeasures m;
    if (image.IsEmpty() || (image.bitsPerPixel != 1 && image.bitsPerPixel != 8)) return m;
    const int l = std::max(box.left, 0), t = std::max(box.top, 0);
    const int r = std::min(box.right, image.width), b = std::min(box.bottom, image.height);
    const int w = r - l, h = b - t;
    if (w <= 0 || h <= 0) return m;
    m.width = w;
    m.height = h;
    m.aspect = static_cast<int>(100L * w / h);

    Share whole, frame, left, right, top, bottom, tl, tr, bl, br, tm, bm, ring;
    const int rad = std::min(w / 2, h / 2);
    const long r2 = static_cast<long>(rad) * rad;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool ink = IsBlack(image, l + x, t + y);
            whole.Add(ink);
            const bool inner = x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2;
            const bool frameRow = y == 1 || y == 2 || y == h - 3 || y == h - 2;
            const bool frameCol = x == 1 || x == 2 || x == w - 3 || x == w - 2;
            if (inner && (frameRow || frameCol)) frame.Add(ink);
            (x < w / 2 ? left : right).Add(ink);
            // With w = 9, w/3 = 3 and 2w/3 = 6: left takes x 0..2, right 7 and 8, middle 4 and 5,
            // so columns 3 and 6 fall in no corner or middle region.
            const bool isTop = y < h / 3, isBottom = y > (2 * h) / 3;
            const bool isLeft = x < w / 3, isRight = x > (2 * w) / 3;
            const bool isMiddle = x > w / 3 && x < (2 * w) / 3;
            if (isTop) top.Add(ink);
            if (isBottom) bottom.Add(ink);
            if (isTop && isLeft) tl.Add(ink);
            if (isTop && isRight) tr.Add(ink);
            if (isBottom && isLeft) bl.Add(ink);
            if (isBottom && isRight) br.Add(ink);
            if (isTop && isMiddle) tm.Add(ink);
            if (isBottom && isMiddle) bm.Add(ink);
            const long dx = w / 2 - x, dy = h / 2 - y;
            const long d2 = dx * dx + dy * dy;
            if (d2 > r2 - 8 && d2 < r2 + 8) ring.Add(ink);
        }
    m.whole = whole.Percent();
    m.frame = frame.Percent();
    m.left = left.Percent();
    m.right = right.Percent();
    m.top = top.Percent();
    m.bottom = bottom.Percent();
    m.topLeft = tl.Percent();
    m.topRight = tr.Percent();
    m.bottomLeft = bl.Percent();
    m.bottomRight = br.Percent();
    m.topMiddle = tm.Percent();
    m.bottomMiddle = bm.Percent();
    m.ring = ring.Percent();
    return m;
}
