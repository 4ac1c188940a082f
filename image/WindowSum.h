// Running window sums over a gray plane: column sums are updated as the
// window moves down, so each row of sums costs O(width) whatever the window.
#pragma once

#include <cstdint>
#include <vector>

// What is summed for each pixel value v.
enum class WindowValue {
    Plain,          // v
    Square,         // v * v
    SquareOver256,  // v * v / 256
    IsZero,         // 1 where v == 0
};

enum class WindowBorder {
    Clip,    // pixels outside the image are left out (callers divide by the clipped area)
    Mirror,  // index -1 reads 0, -2 reads 1, n reads n - 1
};

class CWindowSum {
public:
    // The window of pixel (x, y) spans columns x - left..x + right and rows
    // y - up..y + down.
    CWindowSum(const uint8_t *const *rows, int width, int height, int left, int right, int up,
               int down, WindowBorder border, WindowValue value = WindowValue::Plain);

    // Window sums of row y for x = 0..width-1. Increasing y is cheapest.
    void SumsForRow(int y, int64_t *out);

    // Mirrored index into 0..n-1.
    static int Mirror(int i, int n);

private:
    template <typename T>
    void AddRow(std::vector<T> &columns, int virtualRow, int sign);
    template <typename T, typename F>
    void AddInterior(T *columns, const uint8_t *row, int sign, F map);
    template <typename T>
    void RowSums(std::vector<T> &columns, int y, int64_t *out);

    const uint8_t *const *rows_;
    int width_, height_, left_, right_, up_, down_;
    WindowBorder border_;
    WindowValue value_;
    std::vector<int> columnSource_;  // padded column -> source column, -1 outside
    // Column sums fit 32 bits unless the window is extremely tall.
    bool wide_ = false;
    std::vector<int32_t> narrow_;
    std::vector<int64_t> wideColumns_;
    bool started_ = false;
    int top_ = 0, bottom_ = -1;  // virtual rows currently in the column sums
};
