// Recognition of a card image that the camera road has already straightened.
#pragma once

class CRawImage;

// Runs the recognition pipeline on `card` with template `templateId` and
// returns its result (0 done, 1 not initialised or unreadable).
int RecognizeStraightenedCard(const CRawImage &card, int templateId);
