#include "image/Morphology.h"

#include <algorithm>
#include <vector>

#include "image/PixelOps.h"

namespace {

bool Usable(const CRawImage &image) { return !image.IsEmpty() && image.bitsPerPixel == 1; }

// Each black pixel blackens the size - 1 pixels to its left: a pixel ends up
// black when any of itself and the size - 1 pixels to its right is black.
void DilateHorizontal(CRawImage &img, int size) {
    const int reach = std::min(size - 1, img.width);
    if (reach <= 0) return;
    for (int y = 0; y < img.height; ++y) {
        uint8_t *row = img.rows[y];
        int sinceBlack = reach + 1;  // distance to the nearest black pixel on the right
        for (int x = img.width - 1; x >= 0; --x) {
            if (row[x >> 3] & BitMask(x)) sinceBlack = 0;
            else ++sinceBlack;
            if (sinceBlack <= reach) row[x >> 3] |= BitMask(x);
        }
    }
}

// Each white pixel whitens the next size - 1 pixels to its right, judged on
// the original row: a black pixel survives when its run so far is at least
// `size` long or started at the left edge (no white pixel before it).
void ErodeHorizontal(CRawImage &img, int size) {
    if (size <= 1) return;
    for (int y = 0; y < img.height; ++y) {
        uint8_t *row = img.rows[y];
        int run = 0;
        bool fromEdge = true;
        for (int x = 0; x < img.width; ++x) {
            if (row[x >> 3] & BitMask(x)) {
                ++run;
                if (!fromEdge && run < size) row[x >> 3] &= static_cast<uint8_t>(~BitMask(x));
            } else {
                run = 0;
                fromEdge = false;
            }
        }
    }
}

void DilateVertical(CRawImage &img, int size) {
    const int reach = std::min(size - 1, img.height);
    if (reach <= 0) return;
    // Rows since the last black pixel above, per column, on the original.
    std::vector<int> since(img.width, reach + 1);
    for (int y = 0; y < img.height; ++y) {
        uint8_t *row = img.rows[y];
        for (int x = 0; x < img.width; ++x) {
            if (row[x >> 3] & BitMask(x)) since[x] = 0;
            else if (++since[x] <= reach) row[x >> 3] |= BitMask(x);
        }
    }
}

void ErodeVertical(CRawImage &img, int size) {
    if (size <= 1) return;
    std::vector<int> run(img.width, 0);
    std::vector<char> fromEdge(img.width, 1);
    for (int y = 0; y < img.height; ++y) {
        uint8_t *row = img.rows[y];
        for (int x = 0; x < img.width; ++x) {
            if (row[x >> 3] & BitMask(x)) {
                if (run[x] < size) ++run[x];
                if (!fromEdge[x] && run[x] < size) row[x >> 3] &= static_cast<uint8_t>(~BitMask(x));
            } else {
                run[x] = 0;
                fromEdge[x] = 0;
            }
        }
    }
}

bool Vertical(MorphologyDirection d) { return d == kMorphologyVertical || d == kMorphologyBoth; }
bool Horizontal(MorphologyDirection d) {
    return d == kMorphologyHorizontal || d == kMorphologyBoth;
}

void DilatePixels(CRawImage &image, MorphologyDirection direction, int size) {
    if (Vertical(direction)) DilateVertical(image, size);
    if (Horizontal(direction)) DilateHorizontal(image, size);
}

void ErodePixels(CRawImage &image, MorphologyDirection direction, int size) {
    if (Vertical(direction)) ErodeVertical(image, size);
    if (Horizontal(direction)) ErodeHorizontal(image, size);
}

// A copy of a usable source to work on.
bool StartFrom(const CRawImage &src, CRawImage &dst) {
    return &src != &dst && Usable(src) && dst.CopyFrom(src);
}

}  // namespace

bool DilateInPlace(CRawImage &image, MorphologyDirection direction, int size) {
    if (!Usable(image)) return false;
    DilatePixels(image, direction, size);
    return true;
}

bool ErodeInPlace(CRawImage &image, MorphologyDirection direction, int size) {
    if (!Usable(image)) return false;
    ErodePixels(image, direction, size);
    return true;
}

bool OpenInPlace(CRawImage &image, MorphologyDirection direction, int size) {
    if (!Usable(image)) return false;
    ErodePixels(image, direction, size);
    DilatePixels(image, direction, size);
    return true;
}

bool CloseInPlace(CRawImage &image, MorphologyDirection direction, int size) {
    if (!Usable(image)) return false;
    DilatePixels(image, direction, size);
    ErodePixels(image, direction, size);
    return true;
}

bool Dilate(const CRawImage &src, CRawImage &dst, MorphologyDirection direction, int size) {
    return StartFrom(src, dst) && DilateInPlace(dst, direction, size);
}

bool Erode(const CRawImage &src, CRawImage &dst, MorphologyDirection direction, int size) {
    return StartFrom(src, dst) && ErodeInPlace(dst, direction, size);
}

bool Open(const CRawImage &src, CRawImage &dst, MorphologyDirection direction, int size) {
    return StartFrom(src, dst) && OpenInPlace(dst, direction, size);
}

bool Close(const CRawImage &src, CRawImage &dst, MorphologyDirection direction, int size) {
    return StartFrom(src, dst) && CloseInPlace(dst, direction, size);
}
