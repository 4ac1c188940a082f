/*
 * Fills the recognition settings of a general text line. These are fixed segmentation limits
 * adjusted for English (mode 3), three segmentation strategies chosen by capture source, and one
 * recogniser setting with its candidate rules. Each strategy turns the true-colour image into gray
 * and then into binary with the given passes. Strategies, character boxes and settings are cleared
 * and replaced, so their earlier contents are lost.
 */
#include "recog/GeneralLineSettings.h"

#include "image/steps/CaptureChains.h"

namespace {

SegmentStrategy GrayThenBinary(std::initializer_list<BinaryPass> passes) {
    SegmentStrategy s;
    s.method = 1;
    s.flag = 1;
    CKXTrueColorToGrayEx gray(0);
    CKXGrayToBinaryEx binary{std::vector<BinaryPass>(passes)};
    s.steps.Append(kStepTrueColorToGray, &gray);
    s.steps.Append(kStepGrayToBinary, &binary);
    return s;
}

}  // namespace

void BuildGeneralLineSettings(int captureSource, int mode, LineResult &line) {
    LineRecognition &r = line.recognition;
    // English lines allow smaller characters (minimum height 10 instead of 20) and a lower maximum
    // aspect (120 against 180). They also split at aspect 100 instead of 160, and only Chinese
    // lines merge by recognition.
    bool english = mode == 3;
    r.noiseCapFive = false;
    r.removeNoise = false;
    r.maxNoiseWidth = 50;
    r.maxNoiseHeight = 50;
    r.exactCount = false;
    r.minChars = 2;
    r.maxChars = 150;
    r.minCharWidth = 10;
    r.maxCharWidth = 1000;
    r.minCharHeight = english ? 10 : 20;
    r.maxCharHeight = 1400;
    r.mergeGap = 0;
    r.maxGapSum = 200;
    r.minAspect = 10;
    r.maxAspect = english ? 120 : 180;
    r.unusedA = r.unusedB = 0;
    r.splitWords = false;
    r.expandBoxes = false;
    r.trimFromFront = false;
    r.splitWideAlt = false;
    r.splitAspect = english ? 100 : 160;
    r.mergeByRecognition = !english;
    r.mergeByShape = false;
    r.reRecognizeGroups = false;
    // The shape aspect copies the maximum aspect chosen above, so it must be assigned after
    // maxAspect.
    r.shapeAspect = r.maxAspect;
    r.unusedC = 0;

    r.strategies.clear();
    // Scanner images try binary pass 8 first. Other sources start with a strategy of two passes, 3
    // and then 7.
    if (captureSource == kSourceScanner) {
        r.strategies.push_back(GrayThenBinary({{8, 1}}));
        r.strategies.push_back(GrayThenBinary({{3, 1}}));
        r.strategies.push_back(GrayThenBinary({{5, 1}}));
    } else {
        r.strategies.push_back(GrayThenBinary({{3, 1}, {7, 2}}));
        r.strategies.push_back(GrayThenBinary({{8, 1}}));
        r.strategies.push_back(GrayThenBinary({{5, 1}}));
    }
    r.charBoxes.clear();

    RecognizerSetting s;
    s.loaded = false;
    s.engineType = 1;
    s.subtype = 12;
    s.flags = 0;
    s.perCharOnly = 1;
    s.imageSelect = 0;
    if (english) {
        s.range = 256;
        s.rules = {MakeRule(5, 50), MakeRule(10, 200, "-"), MakeRule(10, 100, "mwWM")};
    } else {
        // Chinese settings keep the three English rules and add one rule before them and one for
        // listed punctuation after them.
        s.range = mode == 2 ? 2 : 1;
        s.rules = {MakeRule(1, 100), MakeRule(5, 50), MakeRule(10, 200, "-"),
                   MakeRule(10, 100, "mwWM"), MakeRule(10, 40, "()/:、《》")};
    }
    // The settings list is cleared first, so exactly one setting remains.
    r.settings.clear();
    r.settings.push_back(s);
}
