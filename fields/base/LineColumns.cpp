#include "fields/base/LineColumns.h"

#include <algorithm>

#include "fields/base/LineChars.h"

void CropColumns(CRawImage &image, int from, int to) {
    if (image.IsEmpty()) return;
    from = std::clamp(from, 0, image.width);
    to = std::clamp(to, from, image.width);
    CRawImage part;
    if (to > from && image.Crop(&part, from, 0, to, image.height) == 1) image = part;
    else image.Release();
}

int LineWidth(const LineRecognition &line) { return std::max(line.lineRect.right - line.lineRect.left, 0); }

void KeepColumns(LineResult &line, int from, int to) {
    LineRecognition &rec = line.recognition;
    const int width = LineWidth(rec);
    from = std::clamp(from, 0, width);
    to = std::clamp(to, from, width);
    for (int i = CharCount(rec) - 1; i >= 0; --i) {
        const PixelRect box = CharBox(rec, i);
        if (box.left < from || box.left >= to) EraseChars(rec, i, 1);
    }
    for (int i = 0; i < CharCount(rec); ++i) {
        PixelRect box = CharBox(rec, i);
        box.left -= from;
        box.right -= from;
        SetCharBox(rec, i, box);
    }
    CropColumns(rec.grayLine, from, to);
    CropColumns(rec.binaryLine, from, to);
    rec.readings.clear();
    const int left = rec.lineRect.left + from, right = rec.lineRect.left + to;
    rec.lineRect.left = line.rect.left = left;
    rec.lineRect.right = line.rect.right = right;
    std::vector<PixelRect> kept;
    for (const PixelRect &s : line.segments)
        if (s.right > left && s.left < right)
            kept.push_back(PixelRect{std::max(s.left, left), s.top, std::min(s.right, right), s.bottom});
    line.segments.swap(kept);
}
