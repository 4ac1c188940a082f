/*
 * Computes, for each pixel of a row, the sum of a per-pixel value over a rectangular window. The
 * constructor maps each padded column to its source column and picks 32-bit or 64-bit column sums
 * from the window height. SumsForRow dispatches on that choice to RowSums. RowSums keeps one sum
 * per padded column over the current rows, removing one row and adding one when y moves down by
 * one, and rebuilding on any other jump. It then slides a horizontal sum across those column sums.
 */
#include "image/WindowSum.h"

#include <algorithm>

int CWindowSum::Mirror(int i, int n) {
    // For n = 4, -1 maps to 0, -2 to 1, 4 to 3 and 5 to 2. The clamp catches indices more than n
    // beyond either end.
    if (i < 0) i = -1 - i;
    if (i >= n) i = 2 * n - 1 - i;
    return std::min(std::max(i, 0), n - 1);
}

CWindowSum::CWindowSum(const uint8_t *const *rows, int width, int height, int left, int right,
                       int up, int down, WindowBorder border, WindowValue value)
    : rows_(rows), width_(width), height_(height), left_(std::max(left, 0)),
      right_(std::max(right, 0)), up_(std::max(up, 0)), down_(std::max(down, 0)), border_(border),
      value_(value) {
    const int padded = width_ + left_ + right_;
    columnSource_.resize(padded);
    for (int p = 0; p < padded; ++p) {
        const int c = p - left_;
        if (c >= 0 && c < width_) columnSource_[p] = c;
        else columnSource_[p] = border_ == WindowBorder::Mirror ? Mirror(c, width_) : -1;
    }
    const int64_t windowRows = static_cast<int64_t>(up_) + down_ + 1;
    // Each column sum holds up to windowRows values of at most 65535 (Square's 255 * 255 is
    // 65025), so windows of up to 32768 rows fit 32 bits.
    wide_ = windowRows * 65535 > INT32_MAX;
    if (wide_) wideColumns_.assign(padded, 0);
    else narrow_.assign(padded, 0);
}

namespace {
inline int32_t MapValue(WindowValue kind, int v) {
    switch (kind) {
        case WindowValue::Square: return v * v;
        case WindowValue::SquareOver256: return v * v / 256;
        case WindowValue::IsZero: return v == 0 ? 1 : 0;
        default: return v;
    }
}
}  // namespace

// One loop per value kind so the compiler vectorises each.
template <typename T, typename F>
void CWindowSum::AddInterior(T *col, const uint8_t *row, int sign, F map) {
    if (sign > 0) {
        for (int x = 0; x < width_; ++x) col[x] += map(row[x]);
    } else {
        for (int x = 0; x < width_; ++x) col[x] -= map(row[x]);
    }
}

template <typename T>
void CWindowSum::AddRow(std::vector<T> &columns, int virtualRow, int sign) {
    int r = virtualRow;
    if (r < 0 || r >= height_) {
        // With Clip, rows outside the image add nothing.
        if (border_ == WindowBorder::Clip) return;
        r = Mirror(r, height_);
    }
    const uint8_t *row = rows_[r];
    const int padded = static_cast<int>(columns.size());
    T *col = columns.data() + left_;
    switch (value_) {
        case WindowValue::Square:
            AddInterior(col, row, sign, [](int32_t v) { return v * v; });
            break;
        case WindowValue::SquareOver256:
            AddInterior(col, row, sign, [](int32_t v) { return (v * v) >> 8; });
            break;
        case WindowValue::IsZero:
            AddInterior(col, row, sign, [](int32_t v) { return static_cast<int32_t>(v == 0); });
            break;
        default:
            AddInterior(col, row, sign, [](int32_t v) { return v; });
            break;
    }
    // Margin columns read through the index table.
    for (int p = 0; p < padded; ++p) {
        // Jumps over the interior columns, which AddInterior has already updated, so only the two
        // margins are visited here.
        if (p == left_) p = left_ + width_;
        if (p >= padded) break;
        const int c = columnSource_[p];
        // Clip margins map to -1 and stay zero.
        if (c < 0) continue;
        columns[p] += sign * MapValue(value_, row[c]);
    }
}

template <typename T>
void CWindowSum::RowSums(std::vector<T> &columns, int y, int64_t *out) {
    const int top = y - up_, bottom = y + down_;
    // A one-row slide subtracts the row leaving at the top and adds the new bottom row. The same
    // window as last time reuses the sums as they are.
    if (started_ && top == top_ + 1 && bottom == bottom_ + 1) {
        AddRow(columns, top_, -1);
        AddRow(columns, bottom, +1);
    } else if (!started_ || top != top_ || bottom != bottom_) {
        std::fill(columns.begin(), columns.end(), 0);
        for (int r = top; r <= bottom; ++r) AddRow(columns, r, +1);
    }
    started_ = true;
    top_ = top;
    bottom_ = bottom;
    // Horizontal running sum over the column sums.
    const int span = left_ + right_ + 1;
    const T *col = columns.data();
    int64_t running = 0;
    // Primes the sum with the first span - 1 padded columns; each step then adds the column
    // entering on the right and drops the one leaving on the left. For left = right = 1, x = 0
    // covers padded columns 0..2, which are source columns -1..1.
    for (int p = 0; p < span - 1; ++p) running += col[p];
    for (int x = 0; x < width_; ++x) {
        running += col[x + span - 1];
        out[x] = running;
        running -= col[x];
    }
}

void CWindowSum::SumsForRow(int y, int64_t *out) {
    if (wide_) RowSums(wideColumns_, y, out);
    else RowSums(narrow_, y, out);
}
