// Field assignment by the card's layout: the reading order of the lines,
// which lines stand left, right, above and below each line, and the rules
// that settle lines keyword scoring left open from their neighbours' fields.
#pragma once

#include <vector>

#include "fields/base/FieldRecord.h"
#include "image/RawImage.h"
#include "recog/LineReader.h"
#include "recog/LineResult.h"

struct Neighbour {
    int index;     // into the line vector
    int distance;  // gap in pixels, at least 0
};

struct LineNeighbours {
    std::vector<Neighbour> left, right, above, below;
};

// A messenger id ("QQ：33113866", "微信：liying_933") belongs to no field,
// however much its number looks like a telephone's.
[[nodiscard]] bool ReadsAsMessengerId(const LineRecognition &line);

// Sorts the lines into reading order: rows top to bottom, left to right
// within a row; overlapping boxes by their centres.
void SortIntoReadingOrder(std::vector<LineResult> &lines);

// Sorts the lines (SortIntoReadingOrder) and lists each line's neighbours.
std::vector<LineNeighbours> BuildNeighbourLists(std::vector<LineResult> &lines);

// Whether b lines up with a (left, right or centre within 9 pixels at a
// similar height); always true when a is a name.
bool IsAlignedWith(const LineResult &a, const LineResult &b);

// Settles what keyword scoring left open, from the card's layout: finds a
// title among unassigned lines when there is none, sorts the lines and
// builds their neighbour lists, runs the name finder (the template id
// chooses it: 0 by the fields found, 1 Chinese, 2 none, 3 English), then per
// line settles tentative marks, the provisional department types, mobile
// fragments, unlabelled number lines, lines between address lines and
// lines next to titles. Lines joined into their left neighbour are removed.
// Leaves the lines in reading order. Lines are read again with
// `reader`.
void ApplyNeighbourhoodRules(CLineReader &reader, std::vector<LineResult> &lines,
                             const std::vector<FieldRecord> &records, int templateId);

// The first unassigned line that, read again with the title's settings (by
// `reader`), scores as a title; -1 when none does.
[[nodiscard]] int FindTitleLine(CLineReader &reader, const std::vector<LineResult> &lines,
                                const std::vector<FieldRecord> &records);
