// Cutting a field line down to a range of its columns, for records that a
// field's clean-up splits off the line it was given, and cutting one line
// into two where it holds two items.
#pragma once

#include <vector>

#include "recog/LineResult.h"

// Keeps columns [from, to) of the line (line-image coordinates): characters
// whose left edge lies outside go, the others move with the new left edge,
// and the rectangle, fragments and line images shrink to the columns.
void KeepColumns(LineResult &line, int from, int to);

// Crops a line image to columns [from, to); an image that does not reach
// them is dropped (the line is then read again from the card); empty stays
// empty.
void CropColumns(CRawImage &image, int from, int to);

// Width of the line's image in columns.
[[nodiscard]] int LineWidth(const LineRecognition &line);

// Sets a line's rectangle (card and recognition coordinates alike) to
// columns [left, right) of the card, keeping its rows; characters and line
// images are left as they are.
void SetLineColumns(LineResult &line, int left, int right);

// What SplitLineAt did.
enum class LineCut {
    kNotCut,     // x does not cut the line: nothing moved
    kRightPart,  // nothing lay left of x: the line was replaced by its right part
    kTwoParts,   // the line was cut in two
};

// Cuts lines[index] at x (line-image coordinates): characters from x on move
// to a new line inserted after it (see SplitLineBefore). kNotCut when x lies
// outside the line or no character starts at or after it.
[[nodiscard]] LineCut SplitLineAt(std::vector<LineResult> &lines, int index, int x);

// Cuts lines[index] before its character `first` at x (line-image
// coordinates): characters from `first` on move, their boxes shifted by x,
// to a new line inserted after it that takes the columns from x on; the line
// keeps the columns before x. Images are cropped, fragments clipped, and
// both rectangles (card and recognition) set from the line's card
// rectangle. With `first` 0 the line is replaced by its right part
// (kRightPart). kNotCut, with nothing moved, when `index` or `first` lies
// outside.
[[nodiscard]] LineCut SplitLineBefore(std::vector<LineResult> &lines, int index, int first, int x);
