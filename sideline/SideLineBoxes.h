// The three search boxes of the side-line detector: the guide frame, an inner
// box that holds the card's text and lies surely inside the card, and an
// outer box that the card's corners may not leave. The card's edges are
// looked for in the strips between the inner and the outer box.
#pragma once

#include "sideline/SideLineState.h"

struct SideLineBoxes {
    NormalisedBox guide, inner, outer;
};

// The same boxes in frame pixels. A box's edges are the columns and rows its
// normalised edges fall on, both inside it.
struct SideLinePixelBoxes {
    PixelRect guide, inner, outer;
};

// Boxes for a guide frame `roi` (frame pixels) in a width x height frame.
// Frames of exactly 1920 x 1080 get their own margins (phones that preview
// at that size show a relatively smaller guide frame). The margins are
// shares of the frame, not of the guide frame: on the sample guide frames
// that finds more cards than margins in proportion to the guide frame,
// whose narrower strips lose the edges of cards held off centre. False, with the boxes
// untouched, when the frame is empty or the guide frame is inverted or holds
// no area inside the frame.
bool ComputeSideLineBoxes(const PixelRect &roi, int width, int height, SideLineBoxes &boxes);

// Frame pixels of a normalised box: first column max(0, int(W * l)), last
// column min(W - 1, int(W * r)), so right = min(W, int(W * r) + 1); likewise
// for top and bottom.
PixelRect ToPixelRect(const NormalisedBox &box, int width, int height);

SideLinePixelBoxes ToPixelBoxes(const SideLineBoxes &boxes, int width, int height);
