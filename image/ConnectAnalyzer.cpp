#include "image/ConnectAnalyzer.h"

#include <algorithm>

namespace {
struct Run {
    int x0, x1;  // columns x0..x1-1
    int label;
};

// Black runs of a 1-bit row; whole white or black bytes are skipped at once.
void RowRuns(const uint8_t *row, int width, std::vector<Run> &runs) {
    runs.clear();
    int x = 0;
    while (x < width) {
        if ((x & 7) == 0 && row[x >> 3] == 0) {
            x += 8;
            continue;
        }
        if (!(row[x >> 3] & BitMask(x))) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width) {
            if ((x & 7) == 0 && row[x >> 3] == 0xFF && x + 8 <= width) {
                x += 8;
                continue;
            }
            if (!(row[x >> 3] & BitMask(x))) break;
            ++x;
        }
        runs.push_back({start, x, 0});
    }
}
}  // namespace

int CConnectAnalyzer::Find(int label) {
    int root = label;
    while (records_[root].parent != root) root = records_[root].parent;
    while (records_[label].parent != root) {
        const int next = records_[label].parent;
        records_[label].parent = root;
        label = next;
    }
    return root;
}

// The smaller label absorbs the other: boxes united, counts added.
void CConnectAnalyzer::Merge(int a, int b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (b < a) std::swap(a, b);
    ConnectComponent &keep = records_[a], &gone = records_[b];
    keep.box.left = std::min(keep.box.left, gone.box.left);
    keep.box.top = std::min(keep.box.top, gone.box.top);
    keep.box.right = std::max(keep.box.right, gone.box.right);
    keep.lastRow = std::max(keep.lastRow, gone.lastRow);
    keep.pixelCount += gone.pixelCount;
    gone.merged = 1;
    gone.parent = a;
}

int CConnectAnalyzer::Analyze() {
    records_.clear();
    components_.clear();
    const CRawImage &img = image_;
    if (img.IsEmpty() || img.bitsPerPixel != 1) return 0;
    std::vector<Run> previous, current;
    for (int y = 0; y < img.height; ++y) {
        RowRuns(img.rows[y], img.width, current);
        size_t first = 0;  // first previous run that can still touch
        for (Run &run : current) {
            while (first < previous.size() && previous[first].x1 < run.x0) ++first;
            int label = -1;
            for (size_t i = first; i < previous.size() && previous[i].x0 <= run.x1; ++i) {
                if (label < 0) label = Find(previous[i].label);
                else Merge(label, previous[i].label);
                label = Find(label);
            }
            if (label < 0) {
                ConnectComponent c;
                c.label = c.parent = static_cast<int32_t>(records_.size());
                c.box.left = run.x0;
                c.box.right = run.x1;
                c.box.top = c.lastRow = y;
                records_.push_back(c);
                label = c.label;
            }
            ConnectComponent &c = records_[label];
            c.box.left = std::min(c.box.left, run.x0);
            c.box.right = std::max(c.box.right, run.x1);
            c.lastRow = y;
            c.pixelCount += run.x1 - run.x0;
            run.label = label;
        }
        previous.swap(current);
    }
    for (ConnectComponent &c : records_) {
        if (c.merged) continue;
        c.box.bottom = std::min(c.lastRow + 1, img.height - 1);
        components_.push_back(c);
    }
    return 1;
}
