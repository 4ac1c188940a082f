// Latin letters that blur, JPEG blocks or tight tracking have run together
// are one ink component, about as wide as it is tall, and the recogniser
// reads such a pair or triple as an ideograph ("ti" as 廿). Inside a run of
// Latin letters such a box is cut at its thinnest columns and kept as
// letters when the pieces read as letters and match their prototypes better
// than the whole box matches its ideograph; a box that stays whole takes a
// letter among its candidates when one is nearly as close.
#pragma once

#include <vector>

#include "image/PixelRect.h"
#include "recog/LineResult.h"

// Works on the line's read boxes (heightened for reading); `inkBoxes` (the
// boxes before heightening) are kept in step. Returns the number of boxes
// that were split or read again as a letter.
int SplitTouchingLetters(LineRecognition &rec, std::vector<PixelRect> &inkBoxes);
