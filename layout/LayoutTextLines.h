// Text-line layout of a preprocessed card: normal and inverted analysis,
// reconciliation of the two, size filter, overlap merge and the 8-bit image
// that line recognition crops from.
#pragma once

#include <vector>

#include "image/RawImage.h"
#include "layout/LayoutConfig.h"
#include "layout/TextLine.h"

// `config` must already be scaled to the card. `lines` receives horizontal
// lines, `columns` vertical ones; `recognitionImage` is the gray card with
// light-on-dark lines pasted in dark-on-light. True when both counts lie in
// the configured ranges. Without a layout method nothing is touched.
bool LayoutTextLines(std::vector<TextLine> &columns, const CRawImage &cardImage, int templateId,
                     CRawImage &recognitionImage, const LayoutConfig &config,
                     std::vector<TextLine> &lines);

// Ink-to-background contrast of a line: mean gray of a nearby background band
// against the mean gray of the line's ink pixels (ink = black in `binary`).
int PolarityContrast(const TextLine &line, const CRawImage &binary, const CRawImage &gray);

// The images each side of the reconciliation measures on.
struct PolarityView {
    const CRawImage &binary;
    const CRawImage &gray;
};

// Keeps, for every place where a normal and an inverted line compete, the one
// with the better contrast; merges near-duplicates (polarity 2) and drops
// inverted or merged lines that still overlap others.
std::vector<TextLine> ResolvePolarity(std::vector<TextLine> normal, std::vector<TextLine> inverted,
                                      const PolarityView &normalView,
                                      const PolarityView &invertedView);

// Drops lines whose height is outside the configured bounds and over-wide
// lines that were put together from two or more fragments.
void FilterLinesBySize(std::vector<TextLine> &lines, const LayoutConfig &config);

// Splits a line where two type sizes meet at a gap (a name in large type
// and the title beside it in small type): at a gap of 0.6 times the small
// type's height or more (wider than a word space), where the type on one
// side is at least 1.38 times as tall as on the other (more than a Chinese
// label beside Latin text differs), each side holding four pieces of ink
// or more. `binary` holds dark-on-light lines' ink,
// `invertedBinary` (may be null) light-on-dark lines' ink.
void SplitAtTypeSizeSteps(std::vector<TextLine> &lines, const CRawImage &binary,
                          const CRawImage *invertedBinary);

// Gives a line's last letters back to the line beside it when they are of
// that line's type: a name in large type that took the first letters of the
// title printed right after it in small type ("GeorgeNakamuraBu" beside
// "sinessDevelopmentManager"). The tail is at most three pieces of ink after
// a gap as wide as a word space of the small type, its type within 1.38
// times the small type's height, the rest of its line at least that much
// taller. Rectangles and segments move; nothing else changes.
void ReturnTailsToTheirType(std::vector<TextLine> &lines, const CRawImage &binary,
                            const CRawImage *invertedBinary);

// Takes the full stop that ends a line into it ("Co., Ltd."): chaining
// passes over ink that small. The first ink within 0.4 line heights right
// of the line counts when it is at most a quarter of the line's height wide
// and high, sits in the lower half of the line and nothing follows it
// within half a line height.
void AttachTrailingStops(std::vector<TextLine> &lines, const CRawImage &binary,
                         const CRawImage *invertedBinary);

// Joins lines that share one text row and sit close together (English lines
// broken at wide word gaps). Lines are expected in top-to-bottom order.
void MergeOverlappingLines(std::vector<TextLine> &lines, int imageWidth, int imageHeight);
