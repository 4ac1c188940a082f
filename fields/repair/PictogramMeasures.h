// Ink shares of the parts of a small box, for telling a printed pictogram
// (a handset, an envelope) in front of a contact line from a character.
#pragma once

#include "image/RawImage.h"
#include "layout/TextLine.h"

// Each value is the integer percentage of black pixels in one region of the
// box (0 for an empty region); thirds and halves by integer division.
struct PictogramMeasures {
    int aspect = 0;  // 100 * width / height
    int width = 0, height = 0;
    int whole = 0;   // B: the whole box
    int frame = 0;   // F: rows 1, 2, h-3, h-2 and columns 1, 2, w-3, w-2, inside the outermost
    int left = 0, right = 0;        // x < w/2, the rest
    int top = 0, bottom = 0;        // y < h/3, y > 2h/3
    int topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    int topMiddle = 0, bottomMiddle = 0;
    int ring = 0;  // the circle of radius min(w/2, h/2) about the centre, +-8 in squared distance
};

// Measures `box` of a 1-bit image (set bits black) or an 8-bit one (black
// below 128). The box is clipped to the image; an empty box measures zeros.
PictogramMeasures MeasurePictogram(const CRawImage &image, const PixelRect &box);
