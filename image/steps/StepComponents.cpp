/*
 * Finds 8-connected runs of set bits row by row and joins them with a union-find over labels. A
 * bounding box and a pixel count are kept per label. Each row is split into runs. Each run takes
 * or merges the labels of touching runs in the row above. The roots that remain are returned in
 * the order their labels were created.
 */
#include "image/steps/StepComponents.h"

#include <algorithm>
#include <numeric>

#include "image/RawImage.h"

namespace {

// One horizontal span of set bits. `label` indexes `parent` and `boxes`; it is -1 until assigned,
// or when the run was dropped by the cap.
struct Run {
    int x0, x1;  // inclusive
    int label;
};

// Path halving: each step points a node at its grandparent, so later lookups on the same chain get
// shorter.
int FindRoot(std::vector<int> &parent, int a) {
    while (parent[a] != a) {
        parent[a] = parent[parent[a]];
        a = parent[a];
    }
    return a;
}

}  // namespace

std::vector<ComponentBox> FindComponents(const CRawImage &binary, size_t maxComponents) {
    std::vector<ComponentBox> out;
    if (binary.IsEmpty() || binary.bitsPerPixel != 1 || binary.width <= 0 || binary.height <= 0)
        return out;
    const int w = binary.width, h = binary.height;
    std::vector<int> parent;
    std::vector<ComponentBox> boxes;
    std::vector<Run> previous, current;
    for (int y = 0; y < h; ++y) {
        current.clear();
        const uint8_t *row = binary.rows[y];
        int x = 0;
        while (x < w) {
            // Skip whole white bytes quickly.
            if ((x & 7) == 0 && row[x >> 3] == 0) {
                x += 8;
                continue;
            }
            if (!(row[x >> 3] & BitMask(x))) {
                ++x;
                continue;
            }
            int start = x;
            while (x < w && (row[x >> 3] & BitMask(x))) ++x;
            current.push_back({start, x - 1, -1});
        }
        size_t p = 0;
        for (Run &run : current) {
            // Previous-row runs touching this one, diagonals included.
            while (p < previous.size() && previous[p].x1 < run.x0 - 1) ++p;
            for (size_t q = p; q < previous.size() && previous[q].x0 <= run.x1 + 1; ++q) {
                int other = FindRoot(parent, previous[q].label);
                if (run.label < 0) {
                    run.label = other;
                } else {
                    int mine = FindRoot(parent, run.label);
                    if (mine != other) {
                        // The smaller label survives and absorbs the other's box and count. The
                        // dropped entry stays in `boxes` but is never output.
                        int keep = std::min(mine, other), drop = std::max(mine, other);
                        parent[drop] = keep;
                        ComponentBox &k = boxes[keep];
                        const ComponentBox &d = boxes[drop];
                        k.box.Unite(d.box);
                        k.pixels += d.pixels;
                        run.label = keep;
                    }
                }
            }
            if (run.label < 0) {
                // The cap counts every label ever created, merged ones included. A run refused
                // here is not counted in any component.
                if (boxes.size() >= maxComponents) {
                    run.label = -1;
                    continue;
                }
                run.label = static_cast<int>(boxes.size());
                parent.push_back(run.label);
                // The count starts at 0 because the run's width is added below. Uniting the box
                // with the same run then changes nothing.
                boxes.push_back({PixelRect{run.x0, y, run.x1 + 1, y + 1}, 0});
            }
            // An earlier merge in this loop may have made the run's label a non-root, so the root
            // is looked up again.
            int root = FindRoot(parent, run.label);
            run.label = root;
            ComponentBox &b = boxes[root];
            b.box.Unite(PixelRect{run.x0, y, run.x1 + 1, y + 1});
            b.pixels += run.x1 - run.x0 + 1;
        }
        // Runs dropped for the cap do not link anything below them.
        current.erase(std::remove_if(current.begin(), current.end(),
                                     [](const Run &r) { return r.label < 0; }),
                      current.end());
        previous.swap(current);
    }
    out.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        if (parent[i] == static_cast<int>(i)) out.push_back(boxes[i]);
    return out;
}
