// Running window sums over a gray plane: column sums are updated as the
// window moves down, so each row of sums costs O(width) whatever the window.
#pragma once

#include <cstdint>
#include <vector>

enum class WindowBorder {
    Clip,    // pixels outside the image are left out (callers divide by the clipped area)
    Mirror,  // index -1 reads 0, -2 reads 1, n reads n - 1
};

class CWindowSum {
public:
    // The window of pixel (x, y) spans columns x - left..x + right and rows
    // y - up..y + down. `lut` (256 entries, may be null = identity) maps each
    // value before summing.
    CWindowSum(const uint8_t *const *rows, int width, int height, int left, int right, int up,
               int down, WindowBorder border, const int32_t *lut = nullptr);

    // Window sums of row y for x = 0..width-1. Increasing y is cheapest.
    void SumsForRow(int y, int64_t *out);

    // Mirrored index into 0..n-1.
    static int Mirror(int i, int n);

private:
    void AddRow(int virtualRow, int sign);

    const uint8_t *const *rows_;
    int width_, height_, left_, right_, up_, down_;
    WindowBorder border_;
    const int32_t *lut_;
    std::vector<int> columnSource_;  // padded column -> source column, -1 outside
    std::vector<int64_t> columns_;
    std::vector<int64_t> prefix_;
    bool started_ = false;
    int top_ = 0, bottom_ = -1;  // virtual rows currently in the column sums
};
