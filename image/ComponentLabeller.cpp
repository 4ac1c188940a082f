/*
 * Labels connected black components of a 1-bit image in one pass over its rows. Each row is split
 * into black runs, and each run joins the labels of the runs it touches in the row above through a
 * union-find. Every label carries a bounding box and pixel count. After the scan only root labels
 * are reported, split by the limits into kept and oversized lists.
 */
#include "image/ComponentLabeller.h"

#include <algorithm>

#include "image/RawImage.h"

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
        runs.push_back({start, x, -1});
    }
}

// Union-find over labels; a merge keeps the smaller label, so a component is
// always known by the label of its first run.
class Labels {
public:
    int Start(const PixelRect &box, int pixels) {
        const int label = static_cast<int>(parent_.size());
        parent_.push_back(label);
        components_.push_back({box, pixels, label});
        return label;
    }
    size_t Count() const { return parent_.size(); }
    // Path halving: each step points a label at its grandparent.
    int Find(int label) {
        while (parent_[label] != label) {
            parent_[label] = parent_[parent_[label]];
            label = parent_[label];
        }
        return label;
    }
    // Roots of `a` and `b` joined; returns the surviving root.
    int Merge(int a, int b) {
        a = Find(a);
        b = Find(b);
        if (a == b) return a;
        if (b < a) std::swap(a, b);
        LabelledComponent &keep = components_[a];
        keep.box.Unite(components_[b].box);
        keep.pixelCount += components_[b].pixelCount;
        parent_[b] = a;
        return a;
    }
    void Grow(int root, const PixelRect &run, int pixels) {
        components_[root].box.Unite(run);
        components_[root].pixelCount += pixels;
    }
    bool IsRoot(size_t label) const { return parent_[label] == static_cast<int>(label); }
    const LabelledComponent &Component(size_t label) const { return components_[label]; }

private:
    std::vector<int> parent_;
    std::vector<LabelledComponent> components_;
};

}  // namespace

bool LabelComponents(const CRawImage &binary, const ComponentLimits &limits,
                     std::vector<LabelledComponent> &kept,
                     std::vector<LabelledComponent> *oversized, ComponentFilter leaveOut) {
    kept.clear();
    if (oversized) oversized->clear();
    if (binary.IsEmpty() || binary.bitsPerPixel != 1 || binary.width <= 0 || binary.height <= 0)
        return false;
    // With diagonals a previous-row run touches columns one beyond its ends.
    const int reach = limits.connectivity == Connectivity::kEight ? 1 : 0;
    Labels labels;
    std::vector<Run> previous, current;
    for (int y = 0; y < binary.height; ++y) {
        RowRuns(binary.rows[y], binary.width, current);
        // Both run lists go left to right, so first only moves forward within a row.
        size_t first = 0;  // first previous run that can still touch
        for (Run &run : current) {
            while (first < previous.size() && previous[first].x1 + reach <= run.x0) ++first;
            int label = -1;
            for (size_t q = first; q < previous.size() && previous[q].x0 < run.x1 + reach; ++q)
                label = label < 0 ? labels.Find(previous[q].label)
                                  : labels.Merge(label, previous[q].label);
            const PixelRect box{run.x0, y, run.x1, y + 1};
            const int pixels = run.x1 - run.x0;
            if (label >= 0) {
                labels.Grow(label, box, pixels);
            } else if (labels.Count() < limits.maxLabels) {
                label = labels.Start(box, pixels);
            }
            run.label = label;
        }
        // Runs dropped for the work cap link nothing below them.
        current.erase(std::remove_if(current.begin(), current.end(),
                                     [](const Run &r) { return r.label < 0; }),
                      current.end());
        previous.swap(current);
    }
    // Roots are the smallest labels, so components come out in the order of their first run, top
    // to bottom then left to right.
    for (size_t i = 0; i < labels.Count(); ++i) {
        if (!labels.IsRoot(i)) continue;
        const LabelledComponent &c = labels.Component(i);
        // leaveOut is tested first, then the side limit, so an oversized component goes to
        // oversized whatever its area; minArea is compared with the box area, not the pixel count,
        // and minSide with the longer side.
        if (leaveOut && leaveOut(c)) continue;
        const int w = c.box.Width(), h = c.box.Height();
        if (w > limits.maxSide || h > limits.maxSide) {
            if (oversized) oversized->push_back(c);
            continue;
        }
        if (static_cast<int64_t>(w) * h < limits.minArea || std::max(w, h) < limits.minSide)
            continue;
        kept.push_back(c);
    }
    return true;
}

std::vector<LabelledComponent> FindComponents(const CRawImage &binary,
                                              const ComponentLimits &limits) {
    std::vector<LabelledComponent> kept;
    // A refused image gives an empty list.
    if (!LabelComponents(binary, limits, kept)) kept.clear();
    return kept;
}

bool IsIsolatedSpeck(const LabelledComponent &component) {
    // True for a box one row tall and at most two columns wide.
    return component.box.Height() == 1 && component.box.Width() <= 2;
}
