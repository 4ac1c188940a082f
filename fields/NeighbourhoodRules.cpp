/*
 * Puts recognised card lines into reading order, links each line to the lines beside, above and
 * below it, and uses those links to settle field marks. BuildNeighbourLists sorts the caller's
 * vector in place first, so every neighbour index, and the order the caller sees afterwards,
 * refers to the sorted lines. ApplyNeighbourhoodRules walks the lines in that order, settling
 * tentative marks from the lines above and mapping the department types. IsAlignedWith compares
 * two boxes by height and edges.
 */
#include "fields/NeighbourhoodRules.h"

#include <algorithm>
#include <cstdlib>

namespace {

// How far a neighbour may reach into the line's box and still count as
// beside it (left/right) or above/below it.
constexpr int kSideOverlapAllowance = 20;
constexpr int kRowOverlapAllowance = 7;
// Edges or centres within this many pixels line up.
constexpr int kAlignmentTolerance = 9;

// Inclusive tests, so a bottom equal to the other's top counts as overlap.
bool OverlapVertically(const LineResult &a, const LineResult &b) {
    return a.bottom >= b.top && b.bottom >= a.top;
}

bool OverlapHorizontally(const LineResult &a, const LineResult &b) {
    return a.right >= b.left && b.right >= a.left;
}

// True when a comes before b in reading order.
bool ComesBefore(const LineResult &a, const LineResult &b) {
    // A box wholly above, then one wholly to the left, comes first; otherwise the larger overlap
    // picks the axis. Example: a = (left 0, top 0, right 100, bottom 20), b = (10, 15, 90, 40): h
    // = 80, v = 5, so vertical centres decide, 20 < 55, and a comes first.
    if (a.bottom < b.top) return true;
    if (b.bottom < a.top) return false;
    if (a.right < b.left) return true;
    if (b.right < a.left) return false;
    const int h = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int v = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    if (h < v) {
        // An overlap taller than it is wide means side by side: doubled horizontal centres decide,
        // summed in long to avoid overflow, and ties go to the higher box.
        const long sa = static_cast<long>(a.left) + a.right, sb = static_cast<long>(b.left) + b.right;
        return sa != sb ? sa < sb : a.top < b.top;
    }
    const long sa = static_cast<long>(a.top) + a.bottom, sb = static_cast<long>(b.top) + b.bottom;
    return sa != sb ? sa < sb : a.left < b.left;
}

// Where a tentative mark n + 18 points: field n.
bool IsTentative(int field) { return field > kFieldNone; }

}  // namespace

void SortIntoReadingOrder(std::vector<LineResult> &lines) {
    // The order is not transitive for every arrangement of overlapping boxes,
    // which library sorts do not allow; a stable insertion sort is safe with
    // any comparison and cards hold few lines.
    for (size_t i = 1; i < lines.size(); ++i) {
        // Stops at the first earlier line the new one does not precede, even if one further back
        // would compare differently; equal boxes never move.
        size_t j = i;
        while (j > 0 && ComesBefore(lines[i], lines[j - 1])) --j;
        if (j != i) std::rotate(lines.begin() + static_cast<long>(j),
                                lines.begin() + static_cast<long>(i),
                                lines.begin() + static_cast<long>(i) + 1);
    }
}

std::vector<LineNeighbours> BuildNeighbourLists(std::vector<LineResult> &lines) {
    SortIntoReadingOrder(lines);
    const int n = static_cast<int>(lines.size());
    std::vector<LineNeighbours> lists(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const LineResult &cur = lines[static_cast<size_t>(i)];
        LineNeighbours &out = lists[static_cast<size_t>(i)];

        // Each list closes once it has a member and meets a line that no longer overlaps on its
        // axis; the scan ends when both are closed.
        bool leftClosed = false, aboveClosed = false;
        int leftBound = 0, aboveBound = 0;
        for (int j = i - 1; j >= 0 && !(leftClosed && aboveClosed); --j) {
            const LineResult &o = lines[static_cast<size_t>(j)];
            if (!leftClosed) {
                if (!OverlapVertically(cur, o)) {
                    if (!out.left.empty()) leftClosed = true;
                } else {
                    // Example: cur.left 300 with o.right 290 gives gap 10; o.right 310 gives -10,
                    // still beside and stored as 0; o.right 330 gives -30 and is skipped without
                    // closing the list.
                    const int gap = cur.left - o.right;
                    if (gap >= -kSideOverlapAllowance) {
                        if (out.left.empty()) {
                            out.left.push_back({j, std::max(gap, 0)});
                            // Later left neighbours must reach past this one's left edge; a line
                            // wholly further left closes the list.
                            leftBound = o.left;
                        } else if (o.right > leftBound) {
                            out.left.push_back({j, std::max(gap, 0)});
                        } else {
                            leftClosed = true;
                        }
                    }
                }
            }
            if (!aboveClosed) {
                if (!OverlapHorizontally(cur, o)) {
                    if (!out.above.empty()) aboveClosed = true;
                } else {
                    const int gap = cur.top - o.bottom;
                    // Here a row overlap beyond the allowance, or a line ending above the first
                    // neighbour's top, closes the list at once.
                    if (gap >= -kRowOverlapAllowance &&
                        (out.above.empty() || o.bottom > aboveBound)) {
                        if (out.above.empty()) aboveBound = o.top;
                        out.above.push_back({j, std::max(gap, 0)});
                    } else {
                        aboveClosed = true;
                    }
                }
            }
        }

        bool rightClosed = false, belowClosed = false;
        int rightBound = 0, belowBound = 0;
        for (int j = i + 1; j < n && !(rightClosed && belowClosed); ++j) {
            const LineResult &o = lines[static_cast<size_t>(j)];
            if (!rightClosed) {
                if (!OverlapVertically(cur, o)) {
                    if (!out.right.empty()) rightClosed = true;
                } else {
                    const int gap = o.left - cur.right;
                    if (gap >= -kSideOverlapAllowance) {
                        if (out.right.empty()) {
                            out.right.push_back({j, std::max(gap, 0)});
                            rightBound = o.right;
                        } else if (o.left < rightBound) {
                            out.right.push_back({j, std::max(gap, 0)});
                        }
                    }
                }
            }
            if (!belowClosed) {
                if (!OverlapHorizontally(cur, o)) {
                    if (!out.below.empty()) belowClosed = true;
                } else {
                    const int gap = o.top - cur.bottom;
                    if (gap >= -kRowOverlapAllowance &&
                        (out.below.empty() || o.top < belowBound)) {
                        if (out.below.empty()) belowBound = o.bottom;
                        out.below.push_back({j, std::max(gap, 0)});
                    } else {
                        belowClosed = true;
                    }
                }
            }
        }
    }
    return lists;
}

bool IsAlignedWith(const LineResult &a, const LineResult &b) {
    // Name lines count as aligned before any box test.
    if (a.assignedField == kFieldName) return true;
    const int ha = a.bottom - a.top, hb = b.bottom - b.top;
    // Heights must differ by less than a quarter of the taller: 40 and 32 give 32 < 40 and pass,
    // 40 and 30 give 40 and fail.
    if (4 * std::abs(ha - hb) >= std::max(ha, hb)) return false;
    if (std::abs(a.left - b.left) <= kAlignmentTolerance) return true;
    if (std::abs(a.right - b.right) <= kAlignmentTolerance) return true;
    const long ca = static_cast<long>(a.left) + a.right, cb = static_cast<long>(b.left) + b.right;
    return std::labs(ca - cb) <= 2 * kAlignmentTolerance;
}

// The rules settle what keyword scoring leaves open. Until the name, title
// and contact-line rules arrive, tentative marks are kept only where the line
// above carries the same field, and the provisional department types take
// their reported fields.
void ApplyNeighbourhoodRules(std::vector<LineResult> &lines, const std::vector<FieldRecord> &records,
                             int templateId, const CRawImage &recognitionImage) {
    const std::vector<LineNeighbours> lists = BuildNeighbourLists(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        LineResult &line = lines[i];
        // Above neighbours have lower indexes, so they were settled earlier in this loop; a
        // confirmed line can confirm the one below it in turn.
        if (IsTentative(line.assignedField)) {
            const int wanted = line.assignedField - kFieldNone;
            bool confirmed = false;
            for (const Neighbour &n : lists[i].above)
                if (lines[static_cast<size_t>(n.index)].assignedField == wanted) confirmed = true;
            // With no above neighbour carrying the wanted field, the mark becomes kFieldNone.
            line.assignedField = confirmed ? wanted : kFieldNone;
        }
        if (line.assignedField == kFieldDepartmentOrCompany) line.assignedField = kFieldCompany;
        else if (line.assignedField == kFieldDepartment) line.assignedField = kFieldTitle;
        else if (line.assignedField == kFieldDepartmentEN) line.assignedField = kFieldTitleEN;
    }
}
