// One line, two readers: the glyph classifier reads the line box by box and
// knows ideographs; the Latin line reader reads the whole line and knows
// letters, digits, marks and word spaces, and marks where each ideograph
// stands. MergeReadings keeps each reader's part: Latin runs from the line
// reader, ideographs from the glyph boxes that fall where the line reader saw
// ideographs.
#pragma once

#include <functional>
#include <vector>

#include "image/PixelRect.h"
#include "image/RawImage.h"
#include "recog/LatinLineReader.h"
#include "recog/RecogTypes.h"

// A character of the glyph reading: its box on the line image and what the
// classifier made of it.
struct GlyphReading {
    PixelRect box;
    CharResult result;
};

// A character of the merged reading. `glyph` is the index of the glyph
// reading it came from, or -1 for a character of the line reader or one the
// glyph classifier read in a box of its own.
struct MergedChar {
    PixelRect box;
    CharResult result;
    int glyph = -1;
    bool lineReader = false;  // read by the line reader (else by the glyph classifier)
};

// Candidate codes and distances (smaller is surer) of a line reader
// character, on the scale field code reads confidences from: a candidate's
// distance grows with how unsure the line reader was of it. An alternative
// the reader all but ruled out (below kLatinCandidateFloor) is kept as a
// rejected code: field repairs look for look-alikes among the candidates, and
// a glyph reading's candidates are all near, a line reader's are not.
constexpr float kLatinCandidateFloor = 0.05f;
CharResult LatinCharResult(const LatinChar &c, const PixelRect &box);

struct MergeOptions {
    // Word spaces of the line reader become characters of their own (a box
    // spanning the gap); otherwise they are left out.
    bool keepSpaces = false;
    // A line reader character less sure than this that sits on a glyph box
    // read as an ideograph gives way to the ideograph.
    float yieldToIdeograph = 0.6f;
    // A glyph box read as an ideograph at least this surely (candidate
    // confidence, 0..100) and at least this wide (100 * width / height) is an
    // ideograph whatever the line reader made of it, unless that is a Latin
    // character as wide as an ideograph (@ M W m w): digits and the other
    // letters and marks are narrower.
    int sureIdeographConfidence = 60;
    int ideographAspect = 70;
    // Which codes the line's settings may report; a line reader character
    // they may not gives way to the glyph reading at its place. Null: every
    // code.
    std::function<bool(uint32_t)> admits;
};

// Reads a box with the glyph classifier (the line's settings); false when
// nothing was read. Used where the line reader saw an ideograph but the glyph
// reading has no box there.
using GlyphBoxReader = std::function<bool(const PixelRect &box, CharResult &out)>;

// Merges the readings of one line. `latin` holds the line reader's
// characters with columns on the line image; `glyphs` the glyph reading, left
// to right; `binaryLine` the line's 1-bit image (ink boxes are taken from it;
// empty: boxes span the line's height). Returns the glyph reading unchanged
// when `latin` is empty.
std::vector<MergedChar> MergeReadings(const std::vector<LatinChar> &latin,
                                      const std::vector<GlyphReading> &glyphs,
                                      const CRawImage &binaryLine, int lineWidth, int lineHeight,
                                      const MergeOptions &options,
                                      const GlyphBoxReader &readBox = nullptr);
