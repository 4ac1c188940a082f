#include "recog/LineComponents.h"

#include <algorithm>
#include <numeric>

namespace {

struct Run {
    int begin, end, label;  // [begin, end)
};

int Find(std::vector<int> &parent, int x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

void RowRuns(const CRawImage &img, int y, std::vector<Run> &runs) {
    runs.clear();
    const uint8_t *row = img.rows[y];
    int w = img.width;
    int x = 0;
    while (x < w) {
        // Skip white bytes quickly.
        if ((x & 7) == 0 && row[x >> 3] == 0) {
            x += 8;
            continue;
        }
        if (!(row[x >> 3] & BitMask(x))) {
            ++x;
            continue;
        }
        int b = x;
        while (x < w && (row[x >> 3] & BitMask(x))) ++x;
        runs.push_back(Run{b, x, -1});
    }
}

// True when row y has a black pixel in [from, to].
bool AnyBlack(const CRawImage &img, int y, int from, int to) {
    for (int x = from; x <= to; ++x)
        if (img.GetBit(x, y)) return true;
    return false;
}

}  // namespace

bool ExtractLineComponents(const CRawImage &binary, const LineComponentLimits &limits,
                           std::vector<PixelRect> &boxes, std::vector<PixelRect> &oversized) {
    boxes.clear();
    oversized.clear();
    if (binary.IsEmpty() || binary.bitsPerPixel != 1 || binary.width <= 0 || binary.height <= 0)
        return false;
    std::vector<int> parent;
    std::vector<PixelRect> rect;
    std::vector<Run> prev, cur;
    for (int y = 0; y < binary.height; ++y) {
        RowRuns(binary, y, cur);
        size_t p = 0;
        for (Run &run : cur) {
            // Runs of the previous row touching [begin - 1, end] (8-connected).
            while (p < prev.size() && prev[p].end < run.begin) ++p;
            for (size_t q = p; q < prev.size() && prev[q].begin <= run.end; ++q) {
                int other = Find(parent, prev[q].label);
                if (run.label < 0) {
                    run.label = other;
                } else if (other != run.label) {
                    int keep = std::min(other, run.label), drop = std::max(other, run.label);
                    parent[drop] = keep;
                    run.label = keep;
                }
            }
            if (run.label < 0) {
                bool longEnough = run.end - run.begin > 2;
                if (!longEnough && y + 1 < binary.height)
                    longEnough = AnyBlack(binary, y + 1, std::max(run.begin - 1, 0),
                                          std::min(run.end, binary.width - 1));
                if (!longEnough) continue;
                run.label = static_cast<int>(parent.size());
                parent.push_back(run.label);
                rect.push_back(PixelRect{run.begin, y, run.end, y + 1});
            } else {
                PixelRect &r = rect[run.label];
                r.left = std::min(r.left, run.begin);
                r.right = std::max(r.right, run.end);
                r.bottom = y + 1;
            }
        }
        // Speckle runs without a label do not connect anything below.
        cur.erase(std::remove_if(cur.begin(), cur.end(), [](const Run &r) { return r.label < 0; }),
                  cur.end());
        std::swap(prev, cur);
    }
    // Fold merged components into their roots.
    for (size_t i = 0; i < parent.size(); ++i) {
        int root = Find(parent, static_cast<int>(i));
        if (root == static_cast<int>(i)) continue;
        PixelRect &r = rect[root];
        const PixelRect &s = rect[i];
        r.left = std::min(r.left, s.left);
        r.top = std::min(r.top, s.top);
        r.right = std::max(r.right, s.right);
        r.bottom = std::max(r.bottom, s.bottom);
    }
    for (size_t i = 0; i < parent.size(); ++i) {
        if (Find(parent, static_cast<int>(i)) != static_cast<int>(i)) continue;
        const PixelRect &r = rect[i];
        int w = r.Width(), h = r.Height();
        if (static_cast<long long>(w) * h < limits.minArea) continue;
        if (std::max(w, h) < limits.minSide) continue;
        if (limits.maxSide > 0 && (w > limits.maxSide || h > limits.maxSide)) {
            oversized.push_back(r);
            continue;
        }
        boxes.push_back(r);
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const PixelRect &a, const PixelRect &b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
    return true;
}
