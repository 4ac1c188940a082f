// Shared pieces of the recognition tests: a scratch data folder with stand-in
// dictionaries, drawn line images and a fixed-threshold binarisation step.
#pragma once

#include <string>
#include <vector>

#include "image/RawImage.h"
#include "image/steps/ProcessStep.h"
#include "layout/TextLine.h"
#include "recog/LineResult.h"
#include "recog/RecognizerFacade.h"

namespace recogtest {

// Fresh folder below the system temp folder, with a trailing '/'.
std::string MakeScratchFolder(const std::string &tag);

// Writes a file that starts like a dictionary declaring `declaredSize` bytes
// and holds `actualSize` bytes.
void WriteDictionary(const std::string &path, uint32_t declaredSize, uint32_t actualSize);

// Frees what `recognizers` loaded and points them at the stand-in kernel and
// a scratch folder holding the three card dictionaries; returns the folder.
std::string UseFakeRecognizers(CRecognizerFacade &recognizers);

// White 8-bit image with black filled rectangles.
CRawImage DrawBoxes(int width, int height, const std::vector<PixelRect> &ink);

// Binarises an 8-bit image at a fixed threshold (black below 128).
class CThresholdStep : public CKXProcessImgBase {
public:
    int Process(CRawImage &image) override;
};

// Settings whose only strategy is the fixed threshold, read with one setting
// of subtype 12 and the given rules and range; lengths in pixels.
LineSettings TestLineSettings(int range, std::vector<CandidateRule> rules);

// `settings` to be read by a line without being owned by it: the line sees
// every change the test makes to them in place (they must outlive the line).
inline SharedLineSettings Borrowed(const LineSettings &settings) {
    return SharedLineSettings(SharedLineSettings(), &settings);
}

// Gives `rec` shared TestLineSettings(range, rules).
void SetUpTestLine(LineRecognition &rec, int range, std::vector<CandidateRule> rules);

}  // namespace recogtest
