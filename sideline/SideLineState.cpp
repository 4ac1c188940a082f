#include "sideline/SideLineState.h"

void SideLineState::SetRoi(int left, int top, int right, int bottom) {
    roi = SideLineRect{left, top, right, bottom};
    roiSet = true;
}

void SideLineState::Reset() {
    frame.Release();
    roi = SideLineRect{};
    roiSet = false;
    guideBox = innerBox = outerBox = NormalisedBox{};
    boxesSet = false;
    boxesRoi = SideLineRect{};
    boxesWidth = boxesHeight = 0;
    orientation = -1;
    cardRect = SideLineRect{};
    cardPrint.clear();
    printHint = printOrientation = -1;
}
