#include "sideline/SideLineState.h"

SideLineState &SideLine() {
    static SideLineState state;
    return state;
}

void SetSideLineRoi(int left, int top, int right, int bottom) {
    SideLineState &s = SideLine();
    s.roi = PixelRect{left, top, right, bottom};
    s.roiSet = true;
}

void ResetSideLineState() {
    SideLineState &s = SideLine();
    s.frame.Release();
    s.roi = PixelRect{};
    s.roiSet = false;
    s.guideBox = s.innerBox = s.outerBox = NormalisedBox{};
    s.boxesSet = false;
    s.boxesRoi = PixelRect{};
    s.boxesWidth = s.boxesHeight = 0;
    s.orientation = -1;
    s.cardRect = PixelRect{};
    s.engineReady = false;
    s.cardPrint.clear();
    s.printHint = s.printOrientation = -1;
}
