#include "recog/ReaderMerge.h"

#include <algorithm>
#include <cmath>

#include "platform/CharClasses.h"
#include "recog/CandidateScoring.h"

namespace {

// Distances of line reader candidates: a sure first candidate lies near
// kSureDistance, an impossible one at kSureDistance + kDistanceSpan, so the
// confidence field code computes from the leading distances stays high for a
// sure character and falls as the reader hesitates between two.
constexpr int kSureDistance = 100;
constexpr int kDistanceSpan = 900;

// What the merge knows about the line's ink: black pixels per column.
class InkColumns {
public:
    InkColumns(const CRawImage &binary, int width, int height) : binary_(binary) {
        usable_ = !binary.IsEmpty() && binary.bitsPerPixel == 1 && binary.width == width &&
                  binary.height == height;
        if (!usable_) return;
        counts_.assign(size_t(width), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) counts_[size_t(x)] += binary.GetBit(x, y) ? 1 : 0;
    }

    // The column in [from, to) with the least ink, the middle one of equals;
    // the middle of the span without ink data.
    int Cut(int from, int to) const {
        if (to <= from) return from;
        if (!usable_) return (from + to) / 2;
        int best = -1, first = from, last = from;
        for (int x = from; x < to; ++x) {
            const int c = counts_[size_t(x)];
            if (best < 0 || c < best) {
                best = c;
                first = last = x;
            } else if (c == best) {
                last = x;
            }
        }
        return (first + last + 1) / 2;
    }

    // The ink inside `box`; `box` itself when there is no ink data or none.
    PixelRect Tighten(const PixelRect &box) const {
        if (!usable_ || box.IsEmpty()) return box;
        int l = box.right, r = box.left, t = box.bottom, b = box.top;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                if (binary_.GetBit(x, y)) {
                    l = std::min(l, x);
                    r = std::max(r, x + 1);
                    t = std::min(t, y);
                    b = std::max(b, y + 1);
                }
        return l < r && t < b ? PixelRect{l, t, r, b} : box;
    }

private:
    const CRawImage &binary_;
    bool usable_ = false;
    std::vector<int> counts_;
};

// One step of the merged line: a Latin character, a word space, or a run of
// ideographs the glyph reading fills.
struct Item {
    enum class Kind { kLatin, kSpace, kIdeographs } kind;
    int first = 0, last = 0;  // line reader characters [first, last]
};

int Centre(const LatinChar &c) { return (c.left + c.right) / 2; }

bool IsSpace(const LatinChar &c) { return c.codePoint == ' '; }

// Latin characters as wide as an ideograph: their width tells nothing.
bool IsWideLatin(uint32_t c) {
    switch (c) {
        case '@': case 'M': case 'W': case 'm': case 'w':
            return true;
        default:
            return false;
    }
}

// Whether the place of a line reader character belongs to the glyph reading:
// a character the line's settings may not report, or one on a glyph box read
// as an ideograph, when the line reader hesitates or the ideograph is sure and
// wide.
bool YieldsToGlyphs(const LatinChar &c, const std::vector<GlyphReading> &glyphs, const MergeOptions &options) {
    if (c.ideograph) return true;
    if (IsSpace(c)) return false;
    if (options.admits && !options.admits(c.codePoint)) return true;
    const int x = Centre(c);
    for (const GlyphReading &g : glyphs) {
        if (x < g.box.left || x >= g.box.right || !IsIdeograph(g.result.codes[0])) continue;
        if (c.probability < options.yieldToIdeograph) return true;
        if (!IsWideLatin(c.codePoint) && CandidateConfidence(g.result, 0) >= options.sureIdeographConfidence &&
            100 * g.box.Width() >= options.ideographAspect * std::max(1, g.box.Height()))
            return true;
    }
    return false;
}

std::vector<Item> ItemsOf(const std::vector<LatinChar> &latin, const std::vector<bool> &ideograph) {
    std::vector<Item> items;
    for (int i = 0; i < int(latin.size()); ++i) {
        if (ideograph[size_t(i)]) {
            if (!items.empty() && items.back().kind == Item::Kind::kIdeographs && items.back().last == i - 1)
                items.back().last = i;
            else
                items.push_back({Item::Kind::kIdeographs, i, i});
        } else {
            items.push_back({IsSpace(latin[size_t(i)]) ? Item::Kind::kSpace : Item::Kind::kLatin, i, i});
        }
    }
    return items;
}

}  // namespace

CharResult LatinCharResult(const LatinChar &c, const PixelRect &box) {
    CharResult r;
    r.box = box;
    const int n = std::min(c.candidateCount, kCandidateCount);
    for (int k = 0; k < n; ++k) {
        r.codes[k] = k > 0 && c.candidates[k].probability < kLatinCandidateFloor
                         ? kRejectedCode
                         : static_cast<uint16_t>(c.candidates[k].codePoint);
        const float doubt = 1.0f - std::clamp(c.candidates[k].probability, 0.0f, 1.0f);
        r.distances[k] = static_cast<uint16_t>(kSureDistance + std::lround(kDistanceSpan * doubt));
    }
    if (n == 0) {
        r.codes[0] = static_cast<uint16_t>(c.codePoint);
        r.distances[0] = kSureDistance;
    }
    return r;
}

std::vector<MergedChar> MergeReadings(const std::vector<LatinChar> &latin,
                                      const std::vector<GlyphReading> &glyphs,
                                      const CRawImage &binaryLine, int lineWidth, int lineHeight,
                                      const MergeOptions &options, const GlyphBoxReader &readBox) {
    std::vector<MergedChar> out;
    if (latin.empty()) {
        for (size_t i = 0; i < glyphs.size(); ++i) out.push_back({glyphs[i].box, glyphs[i].result, int(i)});
        return out;
    }
    const InkColumns ink(binaryLine, lineWidth, lineHeight);
    std::vector<bool> ideograph(latin.size());
    for (size_t i = 0; i < latin.size(); ++i)
        ideograph[i] = YieldsToGlyphs(latin[i], glyphs, options);
    const std::vector<Item> items = ItemsOf(latin, ideograph);

    // Where each item may lie: from the cut after the item before it to the
    // cut before the item after it. Cuts between two characters fall at the
    // column with the least ink between their centres.
    std::vector<int> cutBefore(items.size() + 1, 0);
    cutBefore.back() = lineWidth;
    for (size_t k = 1; k < items.size(); ++k) {
        const int a = Centre(latin[size_t(items[k - 1].last)]);
        const int b = Centre(latin[size_t(items[k].first)]);
        int cut = std::clamp(ink.Cut(std::min(a, b) + 1, std::max(a, b)), 0, lineWidth);
        // An ideograph may have blank columns of its own (心, 川, 八): a cut
        // beside a run of ideographs does not split one of its glyph boxes.
        const bool runBefore = items[k - 1].kind == Item::Kind::kIdeographs;
        const bool runAfter = items[k].kind == Item::Kind::kIdeographs;
        if (runBefore != runAfter) {
            for (const GlyphReading &g : glyphs) {
                if (!IsIdeograph(g.result.codes[0]) || g.box.left >= cut || g.box.right <= cut) continue;
                if (runBefore && g.box.right <= b) cut = g.box.right;
                if (runAfter && g.box.left >= a) cut = g.box.left;
            }
        }
        cutBefore[k] = cut;
    }

    std::vector<bool> taken(glyphs.size(), false);
    for (size_t k = 0; k < items.size(); ++k) {
        const Item &item = items[k];
        int from = cutBefore[k], to = std::max(cutBefore[k + 1], from);
        if (item.kind == Item::Kind::kIdeographs) {
            size_t before = out.size();
            for (size_t g = 0; g < glyphs.size(); ++g) {
                const int x = (glyphs[g].box.left + glyphs[g].box.right) / 2;
                if (taken[g] || x < from || x >= to) continue;
                taken[g] = true;
                out.push_back({glyphs[g].box, glyphs[g].result, int(g)});
            }
            if (out.size() > before || !readBox) continue;
            // The glyph reading has nothing there: read a square box at each
            // place the line reader marked.
            for (int i = item.first; i <= item.last; ++i) {
                const int x = Centre(latin[size_t(i)]);
                PixelRect box{std::max(from, x - lineHeight / 2), 0, std::min(to, x + (lineHeight + 1) / 2),
                              lineHeight};
                box = ink.Tighten(box);
                CharResult result;
                if (!box.IsEmpty() && readBox(box, result)) out.push_back({box, result, -1});
            }
            continue;
        }
        const LatinChar &c = latin[size_t(item.first)];
        // No wider than a character can be around the line reader's columns.
        from = std::max(from, c.left - lineHeight);
        to = std::min(to, c.right + lineHeight);
        if (item.kind == Item::Kind::kSpace) {
            if (!options.keepSpaces) continue;
            const PixelRect gap{from, 0, std::max(from, to), lineHeight};
            out.push_back({gap, LatinCharResult(c, gap), -1, true});
            continue;
        }
        PixelRect box = ink.Tighten(PixelRect{from, 0, std::max(from + 1, to), lineHeight});
        out.push_back({box, LatinCharResult(c, box), -1, true});
    }
    // A space spans the gap between the ink of its neighbours.
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].glyph >= 0 || out[i].result.codes[0] != ' ') continue;
        PixelRect &gap = out[i].box;
        if (i > 0) gap.left = out[i - 1].box.right;
        if (i + 1 < out.size()) gap.right = out[i + 1].box.left;
        gap.right = std::max(gap.left, gap.right);
        out[i].result.box = gap;
    }
    return out;
}
