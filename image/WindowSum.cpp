#include "image/WindowSum.h"

#include <algorithm>

int CWindowSum::Mirror(int i, int n) {
    if (i < 0) i = -1 - i;
    if (i >= n) i = 2 * n - 1 - i;
    return std::min(std::max(i, 0), n - 1);
}

CWindowSum::CWindowSum(const uint8_t *const *rows, int width, int height, int left, int right,
                       int up, int down, WindowBorder border, const int32_t *lut)
    : rows_(rows), width_(width), height_(height), left_(std::max(left, 0)),
      right_(std::max(right, 0)), up_(std::max(up, 0)), down_(std::max(down, 0)), border_(border),
      lut_(lut) {
    const int padded = width_ + left_ + right_;
    columnSource_.resize(padded);
    for (int p = 0; p < padded; ++p) {
        const int c = p - left_;
        if (c >= 0 && c < width_) columnSource_[p] = c;
        else columnSource_[p] = border_ == WindowBorder::Mirror ? Mirror(c, width_) : -1;
    }
    columns_.assign(padded, 0);
    prefix_.assign(padded + 1, 0);
}

void CWindowSum::AddRow(int virtualRow, int sign) {
    int r = virtualRow;
    if (r < 0 || r >= height_) {
        if (border_ == WindowBorder::Clip) return;
        r = Mirror(r, height_);
    }
    const uint8_t *row = rows_[r];
    const int padded = static_cast<int>(columns_.size());
    int64_t *col = columns_.data();
    // The columns inside the image map straight through; only the margins
    // need the index table.
    if (lut_ == nullptr) {
        for (int x = 0; x < width_; ++x) col[x + left_] += sign * row[x];
    } else {
        for (int x = 0; x < width_; ++x) col[x + left_] += sign * lut_[row[x]];
    }
    for (int p = 0; p < padded; ++p) {
        if (p == left_) p = left_ + width_;
        if (p >= padded) break;
        const int c = columnSource_[p];
        if (c < 0) continue;
        col[p] += sign * (lut_ ? lut_[row[c]] : row[c]);
    }
}

void CWindowSum::SumsForRow(int y, int64_t *out) {
    const int top = y - up_, bottom = y + down_;
    if (started_ && top == top_ + 1 && bottom == bottom_ + 1) {
        AddRow(top_, -1);
        AddRow(bottom, +1);
    } else if (!started_ || top != top_ || bottom != bottom_) {
        std::fill(columns_.begin(), columns_.end(), 0);
        for (int r = top; r <= bottom; ++r) AddRow(r, +1);
    }
    started_ = true;
    top_ = top;
    bottom_ = bottom;
    const int padded = static_cast<int>(columns_.size());
    int64_t running = 0;
    prefix_[0] = 0;
    for (int p = 0; p < padded; ++p) {
        running += columns_[p];
        prefix_[p + 1] = running;
    }
    const int span = left_ + right_ + 1;
    for (int x = 0; x < width_; ++x) out[x] = prefix_[x + span] - prefix_[x];
}
