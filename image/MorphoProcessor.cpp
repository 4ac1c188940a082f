#include "image/MorphoProcessor.h"

#include <algorithm>
#include <vector>

#include "image/PixelOps.h"

bool CMorphoProcessor::Usable() const { return !source_.IsEmpty() && source_.bitsPerPixel == 1; }

// Each black pixel blackens the size - 1 pixels to its left: a pixel ends up
// black when any of itself and the size - 1 pixels to its right is black.
void CMorphoProcessor::DilateHorizontal() {
    CRawImage &img = source_;
    const int reach = std::min(size_ - 1, img.width);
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
void CMorphoProcessor::ErodeHorizontal() {
    CRawImage &img = source_;
    if (size_ <= 1) return;
    for (int y = 0; y < img.height; ++y) {
        uint8_t *row = img.rows[y];
        int run = 0;
        bool fromEdge = true;
        for (int x = 0; x < img.width; ++x) {
            if (row[x >> 3] & BitMask(x)) {
                ++run;
                if (!fromEdge && run < size_) row[x >> 3] &= static_cast<uint8_t>(~BitMask(x));
            } else {
                run = 0;
                fromEdge = false;
            }
        }
    }
}

void CMorphoProcessor::DilateVertical() {
    CRawImage &img = source_;
    const int reach = std::min(size_ - 1, img.height);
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

void CMorphoProcessor::ErodeVertical() {
    CRawImage &img = source_;
    if (size_ <= 1) return;
    std::vector<int> run(img.width, 0);
    std::vector<char> fromEdge(img.width, 1);
    for (int y = 0; y < img.height; ++y) {
        uint8_t *row = img.rows[y];
        for (int x = 0; x < img.width; ++x) {
            if (row[x >> 3] & BitMask(x)) {
                if (run[x] < size_) ++run[x];
                if (!fromEdge[x] && run[x] < size_) row[x >> 3] &= static_cast<uint8_t>(~BitMask(x));
            } else {
                run[x] = 0;
                fromEdge[x] = 0;
            }
        }
    }
}

bool CMorphoProcessor::Dilate(int direction) {
    if (!Usable()) return false;
    if (direction == 1 || direction == 3) DilateVertical();
    if (direction == 2 || direction == 3) DilateHorizontal();
    return true;
}

bool CMorphoProcessor::Erode(int direction) {
    if (!Usable()) return false;
    if (direction == 1 || direction == 3) ErodeVertical();
    if (direction == 2 || direction == 3) ErodeHorizontal();
    return true;
}

bool CMorphoProcessor::Close(int direction) {
    if (!Usable()) return false;
    if (direction == 3) return Dilate(3) && Erode(3);
    if (direction == 1 || direction == 2) return Dilate(direction) && Erode(direction);
    return true;
}

bool CMorphoProcessor::Open(int direction) {
    if (!Usable()) return false;
    if (direction == 3) return Erode(3) && Dilate(3);
    if (direction == 1 || direction == 2) return Erode(direction) && Dilate(direction);
    return true;
}

bool CMorphoProcessor::ProcessTo(CRawImage &dst) {
    if (!Dilate(3)) return false;
    return dst.CopyFrom(source_);
}
