// Card orientation by text evidence: whether the text runs across or along
// the card, and whether the card reads better after a half turn. Used by the
// camera preprocessing chain and the rotate step through the orientation
// judge that a run hands its steps, and by the card search of the side-line
// detector.
#pragma once

#include "image/RawImage.h"
#include "image/steps/ProcessStep.h"
#include "recog/Orientation.h"

// What the caller already knows about the card.
enum OrientationHint {
    kOrientationNoTest = 0,      // nothing to test: the card stays as it is
    kOrientationOnItsSide = 1,   // the text runs vertically
    kOrientationHorizontal = 2,  // the text runs horizontally; only upside down is open
    kOrientationUnknown = 3      // decide the text direction first
};

// Fills `code` with the quarter turns that Rotate applies to put the card
// upright (0 none, 1 clockwise, 2 half, 3 counter-clockwise), reading the
// card's characters with `recognizers` (their data folder holds the
// dictionaries). Returns 0 when the tests could run (hint 0 always), 1 when
// they could not (empty or unsupported image, unknown hint, no recogniser);
// `code` is then 0.
int DetectOrientation(CRecognizerFacade &recognizers, const CRawImage &image, int hint, int &code);

// True when the text of `image` runs vertically (the card lies on its side).
bool TextRunsVertically(const CRawImage &image);

// True when the card in `image` reads better after a half turn, read with
// `recognizers`. False too when the test cannot run (`ran` tells which, when
// given).
bool CardIsUpsideDown(CRecognizerFacade &recognizers, const CRawImage &image,
                      OrientationVote vote = OrientationVote::kWeighted, bool *ran = nullptr);

// The orientation tests as the preprocessing steps ask for them, reading with
// recognisers the judge's owner lends it (they must outlive the judge).
class CardOrientationJudge final : public OrientationJudge {
public:
    explicit CardOrientationJudge(CRecognizerFacade &recognizers);
    bool DetectOrientation(const CRawImage &image, int hint, int &code) const override;
    bool IsUpsideDown(const CRawImage &image) const override;

private:
    CRecognizerFacade &recognizers_;
};
