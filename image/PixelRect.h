// The one rectangle type of the image and everything above it: (left, top,
// right, bottom) in pixels, right and bottom ONE PAST the last column and row,
// so Width() = right - left and a rectangle ends where the next one may start.
// A record that is laid down with another convention (an inclusive box, a box
// clamped to the last row) keeps the type and says so where it is declared.
#pragma once

#include <algorithm>
#include <cstdint>

struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // No pixel inside (zero or negative width or height).
    bool IsEmpty() const { return right <= left || bottom <= top; }

    // Grows to the smallest rectangle that holds `other` too. Plain edge
    // extremes: an empty `other` still moves the edges.
    void Unite(const PixelRect &other) {
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }

    // Columns (rows) both rectangles cover; zero when they just touch,
    // negative by the width of the gap between them.
    int HorizontalOverlap(const PixelRect &other) const {
        return std::min(right, other.right) - std::max(left, other.left);
    }
    int VerticalOverlap(const PixelRect &other) const {
        return std::min(bottom, other.bottom) - std::max(top, other.top);
    }
    // Empty columns (rows) between the two; negative when they overlap.
    int HorizontalGap(const PixelRect &other) const { return -HorizontalOverlap(other); }
    int VerticalGap(const PixelRect &other) const { return -VerticalOverlap(other); }

    // Some pixel lies in both.
    bool Intersects(const PixelRect &other) const {
        return HorizontalOverlap(other) > 0 && VerticalOverlap(other) > 0;
    }
    // The pixels both hold (empty when they do not intersect).
    PixelRect Intersection(const PixelRect &other) const {
        return PixelRect{std::max(left, other.left), std::max(top, other.top),
                         std::min(right, other.right), std::min(bottom, other.bottom)};
    }
    // The same rectangle moved by (dx, dy).
    PixelRect Shifted(int dx, int dy) const {
        return PixelRect{left + dx, top + dy, right + dx, bottom + dy};
    }
    // Where the rectangle lies once an image of `width` x `height` pixels
    // has been turned by half a turn.
    PixelRect HalfTurned(int width, int height) const {
        return PixelRect{width - right, height - bottom, width - left, height - top};
    }
    bool Contains(const PixelRect &inner) const {
        return inner.left >= left && inner.right <= right && inner.top >= top &&
               inner.bottom <= bottom;
    }

    bool operator==(const PixelRect &other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    bool operator!=(const PixelRect &other) const { return !(*this == other); }
};

// The smallest rectangle that holds both (see PixelRect::Unite).
inline PixelRect UnionOf(PixelRect a, const PixelRect &b) {
    a.Unite(b);
    return a;
}
