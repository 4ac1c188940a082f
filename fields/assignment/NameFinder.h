// The name finder: a name carries no label, so after keyword scoring it is
// looked for among the lines no field took — next to a title, department or
// company line, or standing out by its size — and the candidates are checked
// by the name analyser and its surname table.
#pragma once

#include <vector>

#include "fields/assignment/NeighbourhoodRules.h"
#include "fields/base/FieldRecord.h"
#include "recog/LineResult.h"

class CFieldBase;

// Where an anchor line (a line of a known field) lies relative to the name
// line; relations are bit sets of these.
enum AnchorRelation {
    kAnchorBelow = 1,
    kAnchorRight = 2,
    kAnchorAbove = 4,
    kAnchorLeft = 8
};

// A name line found next to an anchor, with its distance to the anchor.
struct AnchorHit {
    int line = -1;
    int gap = 0;
};

// The card as the name finder sees it: lines in reading order with their
// neighbour lists, and the lines no field took.
class NameSearch {
public:
    // mode 1 Chinese, 3 English.
    NameSearch(int mode, const std::vector<LineResult> &lines,
               const std::vector<LineNeighbours> &neighbours);

    // Up to two open lines next to a line of `anchorType` in `relation`
    // (AnchorRelation bits): the nearest below-anchored one, then the nearest
    // right-anchored one; when there are neither, one above- or left-anchored
    // line. An open line that is a small Latin reading under (or beside) a
    // larger open line may stand in for it.
    std::vector<int> FindAnchoredLines(int anchorType, int relation) const;

    // The first line of `list` (a neighbour list of an open line) carrying
    // `anchorType` that lies in `relation` (one AnchorRelation bit) to line
    // x; the hit is x with its gap to that anchor line.
    bool MatchAnchor(const std::vector<Neighbour> &list, int x, int anchorType, int relation,
                     bool distanceTest, AnchorHit &hit) const;

    // Lines no field took (unassigned or only tentatively marked).
    const std::vector<int> &OpenLines() const { return open_; }

private:
    const LineResult &Line(int i) const { return lines_[static_cast<size_t>(i)]; }
    [[nodiscard]] int TallerLineAbove(int c) const;
    [[nodiscard]] int TallerLineLeft(int c) const;

    int mode_;
    const std::vector<LineResult> &lines_;
    const std::vector<LineNeighbours> &neighbours_;
    std::vector<int> open_;
};

// Index of the winning candidate record (its secondaryLine holds the line
// and its fieldScore the candidate's score), or -1. Candidates are checked
// with the analyser's PostProcessField while more than one is left; the best
// score among short candidates is the bar the others must reach.
[[nodiscard]] int ChooseName(std::vector<FieldRecord> &candidates, CFieldBase &analyser);

// True when the candidate's text occurs inside a line assigned to title,
// company or department/company: it is part of that line, not a name.
bool NameClashesWithField(const FieldRecord &candidate, const std::vector<LineResult> &lines);

// Finds the card's name among the lines no field took and assigns it: name
// (0) in Chinese mode (1), English name (13) in English mode (3). The lines
// must be in reading order with `neighbours` built for them; the card size
// places the name on the card. False when no line qualifies.
bool FindNameLine(int mode, std::vector<LineResult> &lines,
                  const std::vector<FieldRecord> &fieldRecords,
                  const std::vector<LineNeighbours> &neighbours, int cardWidth, int cardHeight);
