// Contrast-limited adaptive histogram equalisation (Zuiderveld, Graphics
// Gems IV): per-region clipped histograms mapped to the plane's own gray
// range, blended bilinearly between region centres.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/BasicOperations.h"
#include "image/steps/ProcessStep.h"

namespace {

// Bin count of each region's histogram. Gray values lo..hi are grouped into bins of binSize
// values, so with lo 0 and hi 255 each bin holds 2 values (1 + 255 / 128).
constexpr int kBins = 128;

// Caps every bin at clipLimit and hands the clipped-off count back to the bins. Each bin first
// gets an even share, then single counts go to bins still below the limit.
void ClipHistogram(std::vector<long long> &hist, long long clipLimit) {
    long long excess = 0;
    for (long long h : hist)
        if (h > clipLimit) excess += h - clipLimit;
    // An even share of the excess: for example, 300 clipped counts give 2 per bin. Bins already
    // within that share of the limit are filled only up to it.
    const long long increment = excess / kBins;
    const long long upper = clipLimit - increment;
    for (long long &h : hist) {
        if (h > clipLimit) {
            h = clipLimit;
        } else if (h > upper) {
            excess -= clipLimit - h;
            h = clipLimit;
        } else {
            excess -= increment;
            h += increment;
        }
    }
    // Spread what is left evenly; stop when no bin can take more.
    while (excess > 0) {
        const long long before = excess;
        for (int start = 0; start < kBins && excess > 0; ++start) {
            // Spaces the leftover counts across the bins. With 10 left the step is 12, so this
            // pass touches bin start, start + 12, and so on.
            long long step = kBins / excess;
            if (step < 1) step = 1;
            for (long long i = start; i < kBins && excess > 0; i += step)
                if (hist[i] < clipLimit) {
                    ++hist[i];
                    --excess;
                }
        }
        // A whole sweep that placed nothing means every bin is at the limit, so the loop ends even
        // though counts remain.
        if (excess == before) break;
    }
}

// One plane: `stride` bytes between rows, `step` bytes between pixels.
void EqualisePlane(uint8_t **rows, int width, int height, int offset, int step, int tilesX,
                   int tilesY, float clipLimit) {
    int lo = 255, hi = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = rows[y][offset + x * step];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // A plane of a single gray value has no range to spread and is left unchanged.
    if (lo >= hi) return;

    const int regionW = width / tilesX, regionH = height / tilesY;
    const long long regionPixels = static_cast<long long>(regionW) * regionH;
    // The limit is clipLimit times the mean bin count, and at least 1. A 100 by 50 region with
    // clipLimit 2 gives 2 * 5000 / 128 = 78.
    const long long clip =
        std::max<long long>(1, static_cast<long long>(clipLimit * regionPixels / kBins));

    // Only lo..hi is filled, and every pixel of the plane lies in that range.
    int binOf[256] = {0};
    const int binSize = 1 + (hi - lo) / kBins;
    for (int v = lo; v <= hi; ++v) binOf[v] = (v - lo) / binSize;

    // maps[region][bin] = output gray value.
    std::vector<int> maps(static_cast<size_t>(tilesX) * tilesY * kBins);
    std::vector<long long> hist(kBins);
    // Turns a cumulative count into gray levels, so a region's full count maps to hi. The std::min
    // below keeps each result at or below hi.
    const double scale = static_cast<double>(hi - lo) / static_cast<double>(regionPixels);
    for (int ry = 0; ry < tilesY; ++ry)
        for (int rx = 0; rx < tilesX; ++rx) {
            std::fill(hist.begin(), hist.end(), 0);
            for (int y = ry * regionH; y < (ry + 1) * regionH; ++y) {
                const uint8_t *row = rows[y] + offset;
                for (int x = rx * regionW; x < (rx + 1) * regionW; ++x) ++hist[binOf[row[x * step]]];
            }
            ClipHistogram(hist, clip);
            int *map = &maps[(static_cast<size_t>(ry) * tilesX + rx) * kBins];
            long long sum = 0;
            for (int b = 0; b < kBins; ++b) {
                sum += hist[b];
                map[b] = std::min(hi, lo + static_cast<int>(sum * scale));
            }
        }

    // Sub-blocks between region centres; the outer ones are half a region
    // wide and use one region's map, the last ones take whatever remains.
    int y0 = 0;
    for (int by = 0; by <= tilesY; ++by) {
        int subH, up, down;
        // The top band is half a region high and uses region row 0 for both up and down, so it is
        // blended only horizontally.
        if (by == 0) {
            subH = regionH / 2; up = down = 0;
        } else if (by == tilesY) {
            subH = height - y0; up = down = tilesY - 1;
        } else {
            subH = regionH; up = by - 1; down = by;
        }
        int x0 = 0;
        for (int bx = 0; bx <= tilesX; ++bx) {
            int subW, leftR, rightR;
            if (bx == 0) {
                subW = regionW / 2; leftR = rightR = 0;
            } else if (bx == tilesX) {
                subW = width - x0; leftR = rightR = tilesX - 1;
            } else {
                subW = regionW; leftR = bx - 1; rightR = bx;
            }
            const int *lu = &maps[(static_cast<size_t>(up) * tilesX + leftR) * kBins];
            const int *ru = &maps[(static_cast<size_t>(up) * tilesX + rightR) * kBins];
            const int *lb = &maps[(static_cast<size_t>(down) * tilesX + leftR) * kBins];
            const int *rb = &maps[(static_cast<size_t>(down) * tilesX + rightR) * kBins];
            const long long denom = static_cast<long long>(subW) * subH;
            for (int j = 0; j < subH; ++j) {
                uint8_t *row = rows[y0 + j] + offset;
                const long long yInv = subH - j, yCoef = j;
                for (int i = 0; i < subW; ++i) {
                    uint8_t &px = row[(x0 + i) * step];
                    const int bin = binOf[px];
                    const long long xInv = subW - i, xCoef = i;
                    // Bilinear blend of the four neighbouring maps at this pixel's bin. At i = 0
                    // and j = 0 the result is exactly lu[bin], and the weight shifts toward ru and
                    // lb as i and j grow. The division truncates.
                    const long long v = yInv * (xInv * lu[bin] + xCoef * ru[bin]) +
                                        yCoef * (xInv * lb[bin] + xCoef * rb[bin]);
                    px = static_cast<uint8_t>(v / denom);
                }
            }
            x0 += subW;
        }
        y0 += subH;
    }
}

}  // namespace

// Returns 0 with the image untouched when clipLimit is not above 1, the depth is not 8 or 24 bits,
// or a tile count lies outside 1 to 256. Otherwise it crops to a whole number of tiles, equalises
// and returns 1.
int CKXClahe::Process(CRawImage &image) {
    // Written as a negation so that a NaN limit is rejected too.
    if (!(clipLimit > 1.0f)) return 0;
    if (image.IsEmpty() || (image.bitsPerPixel != 8 && image.bitsPerPixel != 24)) return 0;
    if (tilesX <= 0 || tilesY <= 0 || tilesX > 256 || tilesY > 256) return 0;
    const int fitW = image.width / tilesX * tilesX, fitH = image.height / tilesY * tilesY;
    // An image smaller than the tile grid cannot be divided; leave it as it is.
    if (fitW == 0 || fitH == 0) return 0;
    if (fitW != image.width || fitH != image.height) {
        // Centres the kept area. A width of 1030 with 8 tiles keeps 1024 columns, so left is 3.
        const int left = (image.width - fitW) / 2, top = (image.height - fitH) / 2;
        if (!CropInPlace(image, PixelRect{left, top, left + fitW, top + fitH})) return 0;
        // After a crop, both resolutions are set to 300.
        image.xDpi = image.yDpi = 300;
    }
    // Gray images use the configured tile grid. Colour images equalise each of the three
    // interleaved channels (offset 0, 1, 2, step 3) on a fixed 2 by 2 grid.
    if (image.bitsPerPixel == 8) {
        EqualisePlane(image.rows, image.width, image.height, 0, 1, tilesX, tilesY, clipLimit);
    } else {
        // A 2 by 2 grid needs at least 2 pixels each way. A smaller colour image still returns 1,
        // changed at most by the crop.
        if (image.width < 2 || image.height < 2) return 1;
        for (int channel = 0; channel < 3; ++channel)
            EqualisePlane(image.rows, image.width, image.height, channel, 3, 2, 2, clipLimit);
    }
    return 1;
}
