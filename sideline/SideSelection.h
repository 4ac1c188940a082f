// Choosing the card's four sides among the edge segments of the strips:
// scoring by straightness, length and position, filtering, and the check
// that the best four make a card.
#pragma once

#include <vector>

#include "sideline/EdgeSegments.h"
#include "sideline/SideLineBoxes.h"

// Scores every segment of `side` whose deviation is at most 12 degrees (the
// others are dropped) and sorts the list best first:
//   score = int(3300 cos(d) + 55 Lp + 10 (100 - P)),
// with Lp the length as a percentage of the inner box's extent along the
// side and P the distance of the segment's middle from the side's reference
// line (halfway between guide frame and inner box) as a percentage of the
// inner box's extent across.
void ScoreSideSegments(std::vector<SideSegment> &segments, int side,
                       const SideLinePixelBoxes &boxes);

// Keeps the segments long enough to be a card side and no longer than the
// outer box allows, within 10 degrees; damps very long lines that hug the
// outer box (a desk edge or a screen border), favours the straightest, and
// sorts again.
void FilterSideSegments(std::vector<SideSegment> &segments, int side,
                        const SideLinePixelBoxes &boxes);

// Fits each side's segments (lists indexed by CardSide, scored and
// filtered) to the corners that the best segments of its neighbouring sides
// make: a card's side ends at its corners. A segment that runs on past both
// neighbouring sides passes behind the card (a ruled line of the paper under
// it, a desk's edge) and is dropped; one that runs on past one of them is
// cut there, as what continues beyond the corner is not the card. Then every
// list is scored and filtered again.
void FitSidesToCorners(std::vector<SideSegment> sides[5], const SideLinePixelBoxes &boxes);

// Whether the best left, right, top and bottom segments can be the sides of
// one card: opposite sides of comparable length, each pair long enough.
bool BestSidesAgree(const SideSegment &left, const SideSegment &right, const SideSegment &top,
                    const SideSegment &bottom, const SideLinePixelBoxes &boxes);

// Intersection of the lines through two segments, rounded as int(v + 0.5);
// (-1, -1) for parallel lines.
void IntersectSegmentLines(const SideSegment &a, const SideSegment &b, int &x, int &y);
