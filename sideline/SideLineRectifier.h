// Straightening of the card found by the side-line detector: the host frame
// becomes an image (NV21 camera frames are turned into colour), and the card
// is mapped by a perspective warp onto an upright 1400 x 840 (or 840 x 1400)
// rectangle; without corners the guide frame is cut out instead.
#pragma once

#include <cstdint>

#include "image/RawImage.h"
#include "image/PixelRect.h"

constexpr int kStraightenedLong = 1400;
constexpr int kStraightenedShort = 840;

// Results of HostFrameToImage and StraightenSideLineCard.
enum HostFrameResult : int {
    kHostFrameRead = 0,
    kHostFrameUnreadable = 1,        // null buffer, size 0 or less, too large
    kHostFrameUnsupportedDepth = 2   // depth other than 8, 12 and 24
};

// One NV21 pixel as blue, green, red: luminance Y with chroma V and U
// (0..255, 128 neutral). Pure black and pure white luminance stay exactly
// black and white whatever the chroma.
void Nv21PixelToBgr(int y, int v, int u, uint8_t bgr[3]);

// A 300 dpi image of a host frame: 8 and 24 bits are copied row by row
// (rows padded to 4 bytes); 12 bits (NV21: width * height luminance bytes,
// then V, U pairs for each 2 x 2 block, width bytes per pair row) become 24
// bits. The chroma plane is taken to hold width * height / 2 bytes; a pixel
// whose pair would lie beyond it is read without colour.
int HostFrameToImage(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                     CRawImage &image);

// Whether the straightened card is portrait: from the corners (card's
// upright order TL, TR, BL, BR) when they clearly show it, else from the
// orientation (on its side, or still unknown, means portrait).
bool StraightenedIsPortrait(const int corners[8], int orientation);

struct StraightenedCard {
    CRawImage image;
    bool portrait = false;
    bool warped = false;  // false: the guide frame (or the whole frame) was cut out
};

// The card of a host frame, straightened: with all eight corner values
// above 0, the corners are warped onto the target rectangle; otherwise (and
// for corners that make no convex quadrilateral) the frame is cropped to
// `guide` (left, top, right, bottom), and when that holds no pixels the
// whole frame is kept.
int StraightenSideLineCard(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                           const int corners[8], int orientation, const PixelRect &guide,
                           StraightenedCard &card);
