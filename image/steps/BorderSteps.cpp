// Steps that work on regions of the card: dark scanner margins and
// light-on-dark colour panels.
#include <algorithm>
#include <cstdint>

#include "image/BasicOperations.h"
#include "image/ComponentLabeller.h"
#include "image/TrueColorToGray.h"
#include "image/steps/ProcessStep.h"

namespace {

// Limits are held in ten-thousandths of a side. For example, 1000 on a 3000-pixel side gives 1000
// * 3000 / 10000 = 300. The long long product keeps value * side from overflowing int.
int ScaleValue(int value, int side) {
    return static_cast<int>(static_cast<long long>(value) * side / 10000);
}

// Returns the mean byte over [left, right) x [top, bottom) after clipping the rectangle to the
// image, so it reads one byte per pixel. A rectangle that is empty or lies wholly outside the
// image gives 0.0.
double MeanOfRect(const CRawImage &gray, int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, gray.width);
    bottom = std::min(bottom, gray.height);
    if (right <= left || bottom <= top) return 0.0;
    uint64_t sum = 0;
    for (int y = top; y < bottom; ++y) {
        const uint8_t *row = gray.rows[y];
        for (int x = left; x < right; ++x) sum += row[x];
    }
    return static_cast<double>(sum) / (static_cast<double>(right - left) * (bottom - top));
}

// Half the mean, capped at 120. A mean of 200 gives 100, and any mean of 240 or more gives 120.
int BorderThreshold(double mean) { return std::min(static_cast<int>(mean * 0.5), 120); }

}  // namespace

// Converts the four limits to pixels, horizontal ones by the long side and vertical ones by the
// short side. A second call would scale the already-scaled values again.
bool CKXEraseBlackBorderEx::ScaleToImage(int longSide, int shortSide) {
    leftLimit = ScaleValue(leftLimit, longSide);
    rightLimit = ScaleValue(rightLimit, longSide);
    topLimit = ScaleValue(topLimit, shortSide);
    bottomLimit = ScaleValue(bottomLimit, shortSide);
    return true;
}

// Only a result of 2 (edges found) leads to a crop. Results 0 and 1 are passed back with the image
// unchanged.
int CKXEraseBlackBorderEx::Process(CRawImage &image) {
    PixelRect edges;
    const int found = FindCardEdges(image, edges);
    if (found != 2) return found;
    // Edges that enclose nothing leave the card as it is.
    static_cast<void>(CropInPlace(image, edges));
    return 0;
}

// Edges start as the whole image. Returns 1 for an empty or 1-bit image, 0 when gray conversion
// fails or the central brightness is out of range, and 2 with the found edges otherwise.
int CKXEraseBlackBorderEx::FindCardEdges(const CRawImage &image, PixelRect &edges) const {
    edges = PixelRect{0, 0, image.width, image.height};
    int &left = edges.left, &top = edges.top, &right = edges.right, &bottom = edges.bottom;
    if (image.IsEmpty() || image.bitsPerPixel == 1) return 1;
    CRawImage gray;
    const bool converted = image.bitsPerPixel == 24 ? ColorToGray(image, gray, kGrayDropRedStamps)
                                                    : gray.CopyFrom(image);
    // 24-bit input is converted with kGrayDropRedStamps and other depths are copied; only an 8-bit
    // result is searched.
    if (!converted || gray.bitsPerPixel != 8) return 0;
    const int w = gray.width, h = gray.height;

    // The window starts a tenth in and spans nine tenths, so it reaches about the far edge, where
    // MeanOfRect clips it. For w = 1000 it covers x 100..1000.
    double mean = MeanOfRect(gray, w / 10, h / 10, w / 10 + 9 * w / 10, h / 10 + 9 * h / 10);
    // A frame that is too dark or nearly white overall is left uncropped.
    if (mean < 70.0 || mean > 250.0) return 0;
    int threshold = BorderThreshold(mean);

    // Column means over rows 0..h-2, from one pass over the rows.
    std::vector<uint64_t> columnSums(static_cast<size_t>(w), 0);
    // The last row is left out. With h = 1, columnRows is 0 and columnBright reports every column
    // dark.
    const int columnRows = std::max(h - 1, 0);
    for (int y = 0; y < columnRows; ++y) {
        const uint8_t *row = gray.rows[y];
        for (int x = 0; x < w; ++x) columnSums[x] += row[x];
    }
    auto columnBright = [&](int x) {
        return columnRows > 0 &&
               static_cast<double>(columnSums[x]) / columnRows > static_cast<double>(threshold);
    };

    // Left is the first bright column in 0..leftLimit. If none is bright it stays at the limit,
    // and a negative limit keeps 0.
    left = 0;
    if (leftLimit >= 0) {
        const int limit = std::min(leftLimit, w - 1);
        left = limit;
        for (int x = 0; x <= limit; ++x)
            if (columnBright(x)) {
                left = x;
                break;
            }
    }
    // Right defaults to the clamped limit. Scanning inward from w - 1, the third of three
    // consecutive bright columns becomes the edge: if columns 999, 998 and 997 are bright, right
    // is 997.
    right = std::clamp(rightLimit, 0, w - 1);
    for (int x = w - 1, run = 0; x > rightLimit && x >= 0; --x) {
        run = columnBright(x) ? run + 1 : 0;
        if (run == 3) {
            right = x;
            break;
        }
    }

    // The threshold is redone from the band between the new left and right edges: its middle three
    // fifths across and rows h/4..3h/4. With left 100 and right 600 the band is x 200..500. A
    // zero-width band keeps the first threshold.
    const int bandWidth = 3 * (right - left) / 5;
    if (bandWidth > 0) {
        mean = MeanOfRect(gray, left + (right - left) / 5, h / 4, left + (right - left) / 5 + bandWidth,
                          h / 4 + h / 2);
        threshold = BorderThreshold(mean);
    }
    // A row counts as bright only on its mean between left and right inclusive.
    auto rowBright = [&](int y) {
        if (right < left) return false;
        uint64_t sum = 0;
        const uint8_t *row = gray.rows[y];
        for (int x = left; x <= right; ++x) sum += row[x];
        return static_cast<double>(sum) / (right - left + 1) > static_cast<double>(threshold);
    };
    // Top is the first bright row at or above topLimit, otherwise the clamped limit. Bottom below
    // mirrors this from h - 1 upward.
    top = std::clamp(topLimit, 0, h - 1);
    for (int y = 0; y <= topLimit && y < h; ++y)
        if (rowBright(y)) {
            top = y;
            break;
        }
    bottom = std::clamp(bottomLimit, 0, h - 1);
    for (int y = h - 1; y > bottomLimit && y >= 0; --y)
        if (rowBright(y)) {
            bottom = y;
            break;
        }
    return 2;
}

bool CKXAutoRegionInvert::ScaleToImage(int longSide, int shortSide) {
    region.left = ScaleValue(region.left, longSide);
    region.right = ScaleValue(region.right, longSide);
    region.top = ScaleValue(region.top, shortSide);
    region.bottom = ScaleValue(region.bottom, shortSide);
    return true;
}

// Returns 1 unless the image is 24-bit, and 0 otherwise, whether or not any panel was inverted.
int CKXAutoRegionInvert::Process(CRawImage &image) {
    if (image.IsEmpty() || image.bitsPerPixel != 24) return 1;
    const int x0 = std::max(region.left, 0), y0 = std::max(region.top, 0);
    const int x1 = std::min(region.right, image.width), y1 = std::min(region.bottom, image.height);
    // Region corners are clipped to the image; a clipped region smaller than 100 x 80 cannot hold
    // a qualifying component.
    if (x1 - x0 < 100 || y1 - y0 < 80) return 0;  // no region could qualify
    const int w = x1 - x0, h = y1 - y0;
    CRawImage mask, lightness;
    if (!mask.Create(w, h, 1, 300) || !lightness.Create(w, h, 8, 300)) return 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t *src = image.rows[y0 + y] + 3 * x0;
        uint8_t *v = lightness.rows[y];
        for (int x = 0; x < w; ++x, src += 3) {
            const int hi = std::max({src[0], src[1], src[2]});
            const int lo = std::min({src[0], src[1], src[2]});
            // Saturation is the channel spread as a percent of the largest channel. Pixel (200,
            // 100, 50) gives 150 * 100 / 200 = 75 and value 125, so it is masked as saturated.
            const int saturation = hi == 0 ? 0 : (hi - lo) * 100 / hi;
            const int value = (hi + lo) / 2;
            v[x] = static_cast<uint8_t>(value);
            if (saturation > 30 || value < 80) mask.SetBit(x, y, true);
        }
    }
    // Component boxes are in region coordinates, which is why the inversion shifts them by (x0,
    // y0).
    for (const LabelledComponent &component : FindComponents(mask)) {
        const PixelRect &box = component.box;
        const int bw = box.Width(), bh = box.Height();
        // Only boxes at least 100 wide and 80 high are tested.
        if (bh <= 79 || bw <= 99) continue;
        const double mean = MeanOfRect(lightness, box.left, box.top, box.right, box.bottom);
        // Counts pixels brighter than the box mean. A 100 x 80 box (8000 pixels) is inverted when
        // at most 4000 are brighter.
        long long brighter = 0;
        for (int y = box.top; y < box.bottom; ++y) {
            const uint8_t *v = lightness.rows[y];
            for (int x = box.left; x < box.right; ++x) brighter += v[x] > mean;
        }
        // Inverting part of a 24-bit image cannot fail.
        if (brighter * 2 <= static_cast<long long>(bw) * bh)
            static_cast<void>(InvertInPlace(image, box.Shifted(x0, y0)));
    }
    return 0;
}
