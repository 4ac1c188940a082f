/*
 * Cuts a recognised line down to a range of its columns, or cuts it in two at a column.
 * CropColumns crops one line image and releases it when nothing is left. KeepColumns and
 * SplitLineAt use it on the gray and binary images after they drop or move characters and shift
 * the remaining boxes by the cut offset. They then move the line's rectangles and clip its segment
 * rectangles. Character boxes and the columns passed in are line-image coordinates; `rect` and
 * `lineRect` are card coordinates, offset by their left edge.
 */
#include "fields/base/LineColumns.h"

#include <algorithm>

#include "fields/base/LineChars.h"
#include "image/BasicOperations.h"

// Both ends are clamped so that 0 <= from <= to <= width. For example, with width 50, from -3 and
// to 80, the range becomes [0, 50). An empty range, or a failed Crop, releases the image instead
// of leaving it uncropped.
void CropColumns(CRawImage &image, int from, int to) {
    if (image.IsEmpty()) return;
    from = std::clamp(from, 0, image.width);
    to = std::clamp(to, from, image.width);
    CRawImage part;
    if (to > from && Crop(image, part, PixelRect{from, 0, to, image.height})) image = part;
    else image.Release();
}

// A rectangle whose right edge lies left of its left edge counts as width 0, so the clamps in
// KeepColumns never get a negative upper bound.
int LineWidth(const LineRecognition &line) { return std::max(line.lineRect.right - line.lineRect.left, 0); }

void KeepColumns(LineResult &line, int from, int to) {
    LineRecognition &rec = line.recognition;
    const int width = LineWidth(rec);
    from = std::clamp(from, 0, width);
    to = std::clamp(to, from, width);
    // Erasing runs backwards so that the indexes not yet visited still name the same characters. A
    // character is kept by its left edge alone, so a kept box may reach past `to`.
    for (int i = CharCount(rec) - 1; i >= 0; --i) {
        const PixelRect box = CharBox(rec, i);
        if (box.left < from || box.left >= to) EraseChars(rec, i, 1);
    }
    // The kept boxes are moved so that column `from` becomes column 0 of the cropped images.
    for (int i = 0; i < CharCount(rec); ++i) {
        PixelRect box = CharBox(rec, i);
        box.left -= from;
        box.right -= from;
        SetCharBox(rec, i, box);
    }
    CropColumns(rec.grayLine, from, to);
    CropColumns(rec.binaryLine, from, to);
    // The readings are cleared rather than cut to the range.
    rec.readings.clear();
    // These are computed from the old lineRect.left before it is overwritten. For example, with
    // lineRect.left 100, from 10 and to 40, the card columns become 110..140.
    const int left = rec.lineRect.left + from, right = rec.lineRect.left + to;
    rec.lineRect.left = line.rect.left = left;
    rec.lineRect.right = line.rect.right = right;
    std::vector<PixelRect> kept;
    // Segments are card rectangles: those that miss [left, right) are dropped and the others are
    // clipped to it.
    for (const PixelRect &s : line.segments)
        if (s.right > left && s.left < right)
            kept.push_back(PixelRect{std::max(s.left, left), s.top, std::min(s.right, right), s.bottom});
    line.segments.swap(kept);
}

void SetLineColumns(LineResult &line, int left, int right) {
    line.rect.left = left;
    line.rect.right = right;
    line.recognition.lineRect.left = left;
    line.recognition.lineRect.right = right;
}

LineCut SplitLineAt(std::vector<LineResult> &lines, int index, int x) {
    if (index < 0 || index >= static_cast<int>(lines.size())) return LineCut::kNotCut;
    LineResult &line = lines[static_cast<size_t>(index)];
    const int width = line.rect.right - line.rect.left;
    // x must lie strictly inside the card width, so neither part can be empty of columns.
    if (x <= 0 || x >= width) return LineCut::kNotCut;
    const int n = CharCount(line.recognition);
    int firstRight = n;
    // Characters are taken in index order. The first one whose left edge is at or past x, and
    // every one after it, goes to the right part.
    for (int i = 0; i < n; ++i)
        if (CharBox(line.recognition, i).left >= x) {
            firstRight = i;
            break;
        }
    if (firstRight == n) return LineCut::kNotCut;  // nothing would move

    // The right part starts as a full copy; the characters before firstRight are then erased from
    // it, and the others are shifted by x.
    LineResult right = line;
    EraseChars(right.recognition, 0, firstRight);
    for (int i = 0; i < CharCount(right.recognition); ++i) {
        PixelRect box = CharBox(right.recognition, i);
        box.left -= x;
        box.right -= x;
        SetCharBox(right.recognition, i, box);
    }
    CropColumns(right.recognition.grayLine, x, width);
    CropColumns(right.recognition.binaryLine, x, width);
    // The right part takes card columns from line.rect.left + x to the old right edge. The left
    // edge is read before `line` itself changes.
    SetLineColumns(right, line.rect.left + x, line.rect.right);
    right.segments.clear();
    // The right part keeps only the segments that reach past its left edge, clipped there on the
    // left.
    for (const PixelRect &s : line.segments)
        if (s.right > right.rect.left) right.segments.push_back(PixelRect{std::max(s.left, right.rect.left), s.top, s.right, s.bottom});

    // With no character left of x, the line is replaced by its right part rather than leaving an
    // empty left line.
    if (firstRight == 0) {
        line = std::move(right);
        return LineCut::kRightPart;
    }
    EraseChars(line.recognition, firstRight, n - firstRight);
    CropColumns(line.recognition.grayLine, 0, x);
    CropColumns(line.recognition.binaryLine, 0, x);
    // The left part keeps card columns up to line.rect.left + x. Its segments are clipped on the
    // right at the same column.
    const int cut = line.rect.left + x;
    SetLineColumns(line, line.rect.left, cut);
    std::vector<PixelRect> kept;
    for (const PixelRect &s : line.segments)
        if (s.left < cut) kept.push_back(PixelRect{s.left, s.top, std::min(s.right, cut), s.bottom});
    line.segments.swap(kept);
    // The insertion must come last: it may reallocate `lines` and leave the reference `line`
    // dangling.
    lines.insert(lines.begin() + index + 1, std::move(right));
    return LineCut::kTwoParts;
}
