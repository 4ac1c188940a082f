#include "fields/base/TextAlignment.h"

#include <algorithm>
#include <cstdint>

namespace {

// A table beyond this (256 MB) is refused: the pair counts as not matching.
constexpr size_t kMaxTableCells = size_t(1) << 26;
// Larger tables are given back after use instead of kept for the next call.
constexpr size_t kKeptTableCells = size_t(1) << 18;

// Two rows are enough for the length alone.
int LcsLength(KXStringView a, KXStringView b) {
    if (a.empty() || b.empty()) return 0;
    if (a.size() < b.size()) std::swap(a, b);  // rows over the shorter text
    const size_t m = b.size();
    constexpr size_t kStackRow = 128;
    uint32_t stackRows[2 * (kStackRow + 1)];
    std::vector<uint32_t> heapRows;
    uint32_t *prev = stackRows;
    if (m > kStackRow) {
        heapRows.assign(2 * (m + 1), 0);
        prev = heapRows.data();
    } else {
        std::fill(stackRows, stackRows + 2 * (m + 1), 0u);
    }
    uint32_t *cur = prev + (m + 1);
    for (size_t i = 1; i <= a.size(); ++i) {
        const KXChar ca = a[i - 1];
        cur[0] = 0;
        for (size_t j = 1; j <= m; ++j) {
            cur[j] = ca == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        }
        std::swap(prev, cur);
    }
    return int(prev[m]);
}

}  // namespace

void TextAlignment::UpdateSpans() {
    firstA = lastA = firstB = lastB = -1;
    for (size_t i = 0; i < positionInB.size(); ++i) {
        const int j = positionInB[i];
        if (j < 0) continue;
        if (firstA < 0) {
            firstA = int(i);
            firstB = j;
        }
        lastA = int(i);
        lastB = j;
    }
}

int AlignmentScore(KXStringView a, KXStringView b, TextAlignment *alignment) {
    if (!alignment) return TextAlignment::kPerChar * LcsLength(a, b);

    alignment->positionInB.assign(a.size(), -1);
    alignment->firstA = alignment->lastA = alignment->firstB = alignment->lastB = -1;
    alignment->score = 0;
    if (a.empty() || b.empty()) return 0;

    // Over every pair of prefixes, the best alignment as (matched characters,
    // neighbouring matches) packed into one number, length first: best[] for
    // any alignment, ending[] for those whose last pair matches the two last
    // characters. Lengths stay below 2^13 within the size limit, so both
    // halves fit 16 bits. Kept per thread: the matcher aligns thousands of
    // times per address.
    const size_t cols = b.size() + 1;
    if (a.size() + 1 > kMaxTableCells / cols) return 0;  // no sane text gets here
    const size_t cells = (a.size() + 1) * cols;
    thread_local std::vector<uint32_t> best, ending;
    best.assign(cells, 0);
    ending.assign(cells, 0);
    constexpr uint32_t kMatch = 1u << 16, kNeighbour = 1u;
    for (size_t i = 1; i <= a.size(); ++i) {
        const KXChar ca = a[i - 1];
        uint32_t *row = &best[i * cols];
        const uint32_t *up = row - cols;
        uint32_t *endRow = &ending[i * cols];
        const uint32_t *endUp = endRow - cols;
        for (size_t j = 1; j < cols; ++j) {
            uint32_t v = std::max(up[j], row[j - 1]);
            if (ca == b[j - 1]) {
                uint32_t e = up[j - 1] + kMatch;
                if (endUp[j - 1]) e = std::max(e, endUp[j - 1] + kMatch + kNeighbour);
                endRow[j] = e;
                v = std::max(v, e);
            }
            row[j] = v;
        }
    }

    // Back from the ends: a matching pair is taken whenever it is part of a
    // best alignment, so that among equals the later positions win.
    size_t i = a.size(), j = b.size();
    bool inRun = false;  // the pair after this one was a match that needs this one matched too
    while (i > 0 && j > 0) {
        const size_t at = i * cols + j;
        const uint32_t want = inRun ? ending[at] : best[at];
        if (a[i - 1] == b[j - 1] && ending[at] == want) {
            alignment->positionInB[i - 1] = int(j - 1);
            const size_t diag = (i - 1) * cols + (j - 1);
            // Whether this match continues a run of neighbouring matches.
            inRun = ending[diag] != 0 && ending[diag] + kMatch + kNeighbour == want;
            --i;
            --j;
        } else if (best[(i - 1) * cols + j] == want) {
            --i;
        } else {
            --j;
        }
    }
    const int length = int(best[cells - 1] >> 16);
    alignment->score = TextAlignment::kPerChar * length;
    alignment->UpdateSpans();
    if (best.capacity() > kKeptTableCells) {
        std::vector<uint32_t>().swap(best);
        std::vector<uint32_t>().swap(ending);
    }
    return alignment->score;
}
