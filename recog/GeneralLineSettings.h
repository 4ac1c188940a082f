// Recognition settings of an ordinary text line per capture source and
// language mode, as the source templates install them (lengths per ten
// thousand of the card's sides until scaled).
#pragma once

#include "recog/LineResult.h"

// mode: 0 or 1 Chinese, 2 Chinese (second range), 3 English. Unknown sources
// get the desktop-camera strategies. Replaces strategies, boxes and settings.
void BuildGeneralLineSettings(int captureSource, int mode, LineResult &line);
