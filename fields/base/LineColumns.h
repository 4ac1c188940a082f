// Cutting a field line down to a range of its columns, for records that a
// field's clean-up splits off the line it was given.
#pragma once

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
int LineWidth(const LineRecognition &line);
