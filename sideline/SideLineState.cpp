/*
 * Stores the host's guide frame and marks it given, or returns every field to its default so the
 * state matches a newly built detector.
 */
#include "sideline/SideLineState.h"

void SideLineState::SetRoi(int left, int top, int right, int bottom) {
    roi = PixelRect{left, top, right, bottom};
    roiSet = true;
}

void SideLineState::Reset() {
    frame.Release();
    roi = PixelRect{};
    roiSet = false;
    guideBox = innerBox = outerBox = NormalisedBox{};
    boxesSet = false;
    boxesRoi = PixelRect{};
    boxesWidth = boxesHeight = 0;
    orientation = -1;
    cardRect = PixelRect{};
    cardPrint.clear();
    // Both go back to -1, the same value they start with.
    printHint = printOrientation = -1;
}
