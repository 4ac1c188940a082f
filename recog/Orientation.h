// Upside-down test by recognition: every character box is read as it stands
// and at the point-mirrored place of the half-turned image; the readings that
// are clearly better vote.
#pragma once

#include <vector>

#include "image/PixelRect.h"
#include "image/RawImage.h"
#include "recog/RecogTypes.h"

class CRecognizerFacade;

enum class OrientationVote {
    kWeighted,  // every clear win counts, ideographs twice
    kStrict     // needs more than four pairs and a five-to-one majority
};

// `turned` is `normal` turned by half a turn; boxes are in `normal`'s
// coordinates; they are read with the general printed-text recogniser of
// `recognizers`. kRecogSucceeded when the vote could run (upsideDown set),
// kRecogFailed when the images do not fit each other or the recogniser is not
// available.
int IsUpsideDown(CRecognizerFacade &recognizers, const CRawImage &normal, const CRawImage &turned,
                 const std::vector<PixelRect> &boxes, bool &upsideDown,
                 OrientationVote vote = OrientationVote::kWeighted);
