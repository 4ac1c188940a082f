// Card-like test images: a light card with rows of dark "words" on a
// textured desk, optionally rotated, and a scanned card on a dark lid.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/RawImage.h"

namespace synth {

struct CardPlacement {
    double centreX, centreY;  // frame pixels
    double width, height;     // card size in frame pixels
    double angle;             // radians, counter-clockwise as seen
    // Perspective seen as a trapezoid: the card's top edge is this share
    // shorter than its bottom edge (0: a flat view).
    double keystone = 0.0;
};

// Width scale of the card's row at v (0 top .. 1 bottom).
inline double RowScale(const CardPlacement &card, double v) { return 1.0 - card.keystone * (1.0 - v); }

// Frame position of the card point (u, v), each 0..1.
inline void CardPoint(const CardPlacement &card, double u, double v, double &x, double &y) {
    const double c = std::cos(card.angle), s = std::sin(card.angle);
    const double cu = (u - 0.5) * card.width * RowScale(card, v), cv = (v - 0.5) * card.height;
    x = card.centreX + cu * c + cv * s;
    y = card.centreY - cu * s + cv * c;
}

inline uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Ink at a point of the card in card coordinates (0..1 each way).
inline bool CardInk(double u, double v, bool verticalText = false) {
    if (verticalText) std::swap(u, v);
    if (u < 0.08 || u > 0.92 || v < 0.12 || v > 0.88) return false;
    const int line = static_cast<int>((v - 0.12) / 0.095);
    const double inLine = (v - 0.12) / 0.095 - line;
    if (inLine > 0.55) return false;
    const int word = static_cast<int>(u * 12);
    if (Hash(static_cast<uint32_t>(line * 977 + word)) % 5 == 0) return false;  // word gaps
    const double cell = u * 60;  // letters: solid blocks with clear gaps
    const double inCell = cell - static_cast<int>(cell);
    return inCell > 0.2 && inCell < 0.8;
}

// A 24-bit frame: wood-like desk, card rotated about its centre.
inline void MakeFrame(CRawImage &img, int width, int height, const CardPlacement &card,
                      bool verticalText = false, int deskLevel = 110) {
    if (!img.Create(width, height, 24, 300)) return;  // the caller finds it empty
    const double c = std::cos(card.angle), s = std::sin(card.angle);
    for (int y = 0; y < height; ++y) {
        uint8_t *row = img.rows[y];
        for (int x = 0; x < width; ++x) {
            // Card coordinates: undo the rotation (counter-clockwise as seen,
            // y pointing down in the frame).
            const double dx = x - card.centreX, dy = y - card.centreY;
            const double cu = dx * c - dy * s, cv = dx * s + dy * c;
            const double v = cv / card.height + 0.5;
            const double u = cu / (card.width * RowScale(card, v)) + 0.5;
            int b, g, r;
            if (u >= 0 && u <= 1 && v >= 0 && v <= 1) {
                const bool ink = CardInk(u, v, verticalText);
                const int shade = 235 - static_cast<int>(20 * u);  // uneven light
                b = g = r = ink ? 40 : shade;
            } else {
                const int grain = static_cast<int>(Hash(static_cast<uint32_t>(y / 3 * 7919 + x)) % 25);
                const int stripe = static_cast<int>(12 * std::sin(x * 0.05 + y * 0.01));
                const int base = deskLevel + grain + stripe;
                r = std::clamp(base + 30, 0, 255);
                g = std::clamp(base, 0, 255);
                b = std::clamp(base - 30, 0, 255);
            }
            row[3 * x] = static_cast<uint8_t>(b);
            row[3 * x + 1] = static_cast<uint8_t>(g);
            row[3 * x + 2] = static_cast<uint8_t>(r);
        }
    }
}

// An 8-bit scan: a card of cardW x cardH at (left, top) on a dark lid.
inline void MakeScan(CRawImage &img, int width, int height, int left, int top, int cardW,
                     int cardH, int lidLevel = 25) {
    if (!img.Create(width, height, 8, 300)) return;  // the caller finds it empty
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool onCard = x >= left && x < left + cardW && y >= top && y < top + cardH;
            int v = lidLevel + static_cast<int>(Hash(static_cast<uint32_t>(y * 7919 + x)) % 10);
            if (onCard) {
                const double u = (x - left + 0.5) / cardW, w = (y - top + 0.5) / cardH;
                v = CardInk(u, w) ? 30 : 225;
            }
            img.rows[y][x] = static_cast<uint8_t>(v);
        }
}

// Corners of the placed card, in frame pixels.
inline void CardBounds(const CardPlacement &card, double &minX, double &minY, double &maxX,
                       double &maxY) {
    const double c = std::cos(card.angle), s = std::sin(card.angle);
    minX = minY = 1e9;
    maxX = maxY = -1e9;
    for (int i = 0; i < 4; ++i) {
        const double u = (i & 1 ? 0.5 : -0.5) * card.width, v = (i & 2 ? 0.5 : -0.5) * card.height;
        // Inverse of the mapping in MakeFrame.
        const double x = card.centreX + u * c + v * s, y = card.centreY - u * s + v * c;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
}

inline double IoU(double l1, double t1, double r1, double b1, double l2, double t2, double r2,
                  double b2) {
    const double iw = std::max(0.0, std::min(r1, r2) - std::max(l1, l2));
    const double ih = std::max(0.0, std::min(b1, b2) - std::max(t1, t2));
    const double inter = iw * ih;
    const double uni = (r1 - l1) * (b1 - t1) + (r2 - l2) * (b2 - t2) - inter;
    return uni > 0 ? inter / uni : 0.0;
}

}  // namespace synth
