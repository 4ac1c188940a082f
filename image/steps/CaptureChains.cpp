/*
 * Builds the step lists a capture source installs: BuildSourceChain makes the whole-image chain
 * and BuildLayoutBinarySteps makes the binarisation steps. Each step's settings are built as a
 * local object and handed to ProcessStepList::Append by address, or appended with no settings.
 * Scanner and desktop chains convert to gray, erase borders, save and deskew. Phone, server and
 * guide-frame chains start with auto-processing or a resize and share a tail that saves, converts
 * to gray and applies CLAHE. Both functions empty the list first, so an unknown source returns
 * false with an empty list.
 */
#include "image/steps/CaptureChains.h"

namespace {

// Values shared by the chains.
constexpr double kMinSkew = 0.006;
constexpr double kMaxSkew = 0.3;
constexpr int kWhiteFill = 1;
constexpr int kPhoneGrayMethod = 15;

// Every deskew uses the shared skew bounds and white fill, and passes false as the first setting.
void AppendDeskew(ProcessStepList &steps) {
    const CKXTiltCorrection tilt(false, kWhiteFill, kMinSkew, kMaxSkew);
    steps.Append(kStepTiltCorrection, &tilt);
}

// Every camera chain ends by saving, then gray by method 15 and CLAHE.
void AppendCameraTail(ProcessStepList &steps) {
    // The save step comes before the gray conversion and CLAHE in the list.
    steps.Append(kStepSaveImage);
    const CKXTrueColorToGrayEx gray(kPhoneGrayMethod);
    steps.Append(kStepTrueColorToGray, &gray);
    const CKXClahe clahe(1.2f, 8, 8);
    steps.Append(kStepClahe, &clahe);
}

}  // namespace

bool BuildSourceChain(int source, int templateId, ProcessStepList &steps) {
    (void)templateId;  // every template of a source shares its chain
    steps.clear();
    const CKXTrueColorToGrayEx scannerGray(0);
    switch (source) {
    case kSourceScanner: {
        steps.Append(kStepTrueColorToGray, &scannerGray);
        const CKXEraseBlackBorderEx border(1000, 1000, 9000, 9000);
        steps.Append(kStepEraseBlackBorder, &border);
        steps.Append(kStepAutoContrast);
        steps.Append(kStepSaveImage);
        AppendDeskew(steps);
        return true;
    }
    case kSourceDesktopCamera: {
        steps.Append(kStepTrueColorToGray, &scannerGray);
        // The desktop chain differs from the scanner's only in the second border value (2300
        // against 1000) and in having no auto contrast step.
        const CKXEraseBlackBorderEx border(1000, 2300, 9000, 9000);
        steps.Append(kStepEraseBlackBorder, &border);
        steps.Append(kStepSaveImage);
        AppendDeskew(steps);
        return true;
    }
    case kSourcePhoneCamera:
    case kSourceServer: {
        // The server passes 3 as the first auto-process setting and the phone passes 0; the rest
        // is shared.
        const CKXAutoProcess autoProcess(source == kSourceServer ? 3 : 0, false, kWhiteFill,
                                         kMinSkew, kMaxSkew);
        steps.Append(kStepAutoProcess, &autoProcess);
        AppendCameraTail(steps);
        return true;
    }
    case kSourceGuideFrame: {
        const CKXReSizeImage resize(1400, 800);
        steps.Append(kStepReSize, &resize);
        AppendCameraTail(steps);
        return true;
    }
    default:
        return false;
    }
}

bool BuildLayoutBinarySteps(int source, bool inverted, ProcessStepList &steps) {
    steps.clear();
    switch (source) {
    case kSourceScanner:
    case kSourceDesktopCamera: {
        // The scanner uses 6 as the pass's first value and the desktop camera uses 8.
        const CKXGrayToBinaryEx binary(
            {BinaryPass{source == kSourceScanner ? 6 : 8, 1}});
        steps.Append(kStepGrayToBinary, &binary);
        return true;
    }
    case kSourcePhoneCamera:
    case kSourceGuideFrame:
    case kSourceServer:
        // Light-on-dark text gets a single fixed binarisation pass. Otherwise the list gets an
        // evaluating binarisation step instead.
        if (inverted) {
            const CKXGrayToBinaryEx binary({BinaryPass{10, 1}});
            steps.Append(kStepGrayToBinary, &binary);
        } else {
            const CKXEvaluateBinary evaluate(10, 6, 1, 1);
            steps.Append(kStepEvaluateBinary, &evaluate);
        }
        return true;
    default:
        return false;
    }
}
