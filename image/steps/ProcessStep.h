// Card preprocessing steps: the step family, its factory keyed by step-type id,
// parameter copying and the owning step list that templates, layout methods
// and line settings carry.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/KxText.h"
#include "image/PixelRect.h"
#include "image/RawImage.h"

// Step-type ids as stored in step lists.
enum KxStepType {
    kStepNoProcess = 0,
    kStepTrueColorToGray = 1,
    kStepGrayToBinary = 2,
    kStepEraseBlackBorder = 3,
    kStepMedianFilter = 6,
    kStepMedianFilterAlt = 7,
    kStepTiltCorrection = 8,
    kStepAutoCrop = 9,
    kStepAutoCropAlt = 10,
    kStepRotateImage = 11,
    kStepRotateImageKeep = 12,
    kStepCanny = 13,
    kStepAutoContrast = 14,
    kStepReSize = 15,
    kStepAutoRegionInvert = 16,
    kStepSaveImage = 17,
    kStepClahe = 18,
    kStepEvaluateBinary = 20,
    kStepAutoProcess = 21,
    kStepScaleRegion = 22,
    kStepMorphology = 23,
    kStepTypeCount = 24
};

// Quarter-turn and upside-down decisions need line recognition, which lives
// above the image layer. Whoever runs a chain hands the steps a judge; steps
// run without one never turn the card.
class OrientationJudge {
public:
    virtual ~OrientationJudge();
    // Quarter turns 0..3 that put the card upright, for an orientation hint
    // 0..3; false when the test could not run.
    virtual bool DetectOrientation(const CRawImage &image, int hint, int &code) const = 0;
    // True when the card in `image` (any quarter turn already applied) reads
    // better after a half turn.
    virtual bool IsUpsideDown(const CRawImage &image) const = 0;
};

class CKXProcessImgBase {
public:
    virtual ~CKXProcessImgBase();
    // Turns lengths stored per ten thousand of a side into pixels; receives
    // (long side, short side), never (width, height).
    virtual bool ScaleToImage(int longSide, int shortSide);
    // Works on `image` in place; callers ignore the result.
    virtual int Process(CRawImage &image) = 0;
    // The same for steps that may turn the card, with the judge of the run
    // (null: no turn). Other steps ignore the judge.
    virtual int ProcessWithJudge(CRawImage &image, const OrientationJudge *judge) {
        return Process(image);
    }
};

// Id 0: drops the pixels.
class CNoProcess : public CKXProcessImgBase {
public:
    int Process(CRawImage &image) override;
};

// Id 1.
class CKXTrueColorToGrayEx : public CKXProcessImgBase {
public:
    explicit CKXTrueColorToGrayEx(int method = -1) : method(method) {}
    int Process(CRawImage &image) override;
    int method;
};

// One binarisation pass of CKXGrayToBinaryEx; method 100 asks for the
// automatic choice by gradient energy.
struct BinaryPass {
    int method = 6;
    int strips = 1;
};
constexpr int kAutoBinaryMethod = 100;

// Id 2.
class CKXGrayToBinaryEx : public CKXProcessImgBase {
public:
    CKXGrayToBinaryEx() = default;
    explicit CKXGrayToBinaryEx(std::vector<BinaryPass> passes) : passes(std::move(passes)) {}
    int Process(CRawImage &image) override;
    // The passes actually run for `image` (method 100 expanded).
    std::vector<BinaryPass> ResolvePasses(const CRawImage &image) const;
    std::vector<BinaryPass> passes;
};

// Mean squared neighbour difference of an 8-bit image (0 for small or
// non-8-bit images); drives the automatic binarisation choice.
float GradientEnergy(const CRawImage &image);

// Id 3.
class CKXEraseBlackBorderEx : public CKXProcessImgBase {
public:
    CKXEraseBlackBorderEx(int leftLimit = 0, int topLimit = 0, int rightLimit = 0,
                          int bottomLimit = 0)
        : leftLimit(leftLimit), topLimit(topLimit), rightLimit(rightLimit),
          bottomLimit(bottomLimit) {}
    bool ScaleToImage(int longSide, int shortSide) override;
    int Process(CRawImage &image) override;
    // The rectangle Process would crop to; 1 for empty and 1-bit images, 0
    // when the image is left alone, 2 when found.
    int FindCardEdges(const CRawImage &image, PixelRect &edges) const;
    int leftLimit, topLimit, rightLimit, bottomLimit;
};

// Ids 6 and 7.
class CKXMedianFilter : public CKXProcessImgBase {
public:
    int Process(CRawImage &image) override;
};

// Id 8: deskew.
class CKXTiltCorrection : public CKXProcessImgBase {
public:
    CKXTiltCorrection(bool keepSize = false, int whiteFill = 0, double minSkew = 0.017,
                      double maxSkew = 0.3)
        : keepSize(keepSize), whiteFill(whiteFill), minSkew(minSkew), maxSkew(maxSkew) {}
    int Process(CRawImage &image) override;
    bool keepSize;
    int whiteFill;
    double minSkew, maxSkew;
};

// Ids 9 and 10: crop to the card found by FindCardRegion.
class CKXAutoCropImage : public CKXProcessImgBase {
public:
    explicit CKXAutoCropImage(int reserved = 0) : reserved(reserved) {}
    int Process(CRawImage &image) override;
    int reserved;
};

// Ids 11 and 12: orientation by text evidence. Result -1 empty image,
// 0 no change, 1 quarter turn, 2 half turn, 3 both.
class CKXRotateImage : public CKXProcessImgBase {
public:
    explicit CKXRotateImage(int mode = 0) : mode(mode) {}
    // Without a judge only the quarter-turn side test runs.
    int Process(CRawImage &image) override { return ProcessWithJudge(image, nullptr); }
    int ProcessWithJudge(CRawImage &image, const OrientationJudge *judge) override;
    // Component counts of the side test, upright then turned.
    bool LiesOnItsSide(const CRawImage &image);
    int mode;
    std::vector<int> quarterTurnEvidence;
    std::vector<int> halfTurnEvidence;
};

// Id 13: edge map, 255 on edges.
class CKXCanny : public CKXProcessImgBase {
public:
    CKXCanny(double lowRatio = 0.7, double highRatio = 0.9)
        : lowRatio(lowRatio), highRatio(highRatio) {}
    int Process(CRawImage &image) override;
    double lowRatio, highRatio;
};

// Id 14.
class CKXAutoContrast : public CKXProcessImgBase {
public:
    int Process(CRawImage &image) override;
};

// No step enlarges a card beyond this many pixels, whatever its target.
constexpr long long kMaxEnlargedPixels = 64LL * 1000 * 1000;

// Id 15: bring the card to a working size.
class CKXReSizeImage : public CKXProcessImgBase {
public:
    CKXReSizeImage(int targetWidth = 1400, int targetHeight = 800)
        : targetWidth(targetWidth), targetHeight(targetHeight) {}
    int Process(CRawImage &image) override;
    int targetWidth, targetHeight;
};

// Id 16: light-on-dark regions of a colour card become dark-on-light.
class CKXAutoRegionInvert : public CKXProcessImgBase {
public:
    CKXAutoRegionInvert(int left = 0, int top = 0, int right = 0, int bottom = 0)
        : region{left, top, right, bottom} {}
    bool ScaleToImage(int longSide, int shortSide) override;
    int Process(CRawImage &image) override;
    PixelRect region;  // the part of the card searched
};

// Id 17: writes the image when a path is set; a failed write changes nothing.
class CKXSaveImage : public CKXProcessImgBase {
public:
    static constexpr int kPathUnits = 256;  // with the terminator
    CKXSaveImage() = default;
    explicit CKXSaveImage(const KXChar *savePath) { SetPath(savePath); }
    int Process(CRawImage &image) override;
    // Stores a path of at most kPathUnits - 1 units, cut to fit; null clears it.
    void SetPath(const KXChar *savePath);
    KXChar path[kPathUnits] = {0};
};

// Id 18: contrast-limited adaptive histogram equalisation.
class CKXClahe : public CKXProcessImgBase {
public:
    CKXClahe(float clipLimit = 1.2f, int tilesX = 8, int tilesY = 8)
        : clipLimit(clipLimit), tilesX(tilesX), tilesY(tilesY) {}
    int Process(CRawImage &image) override;
    float clipLimit;
    int tilesX, tilesY;
};

// Id 20: binarise with the better of two methods.
class CKXEvaluateBinary : public CKXProcessImgBase {
public:
    CKXEvaluateBinary(int methodA = 10, int methodB = 6, int stripsA = 1, int stripsB = 1)
        : methodA(methodA), methodB(methodB), stripsA(stripsA), stripsB(stripsB) {}
    int Process(CRawImage &image) override;
    // The method the step would choose for `image` (methodA or methodB).
    int ChooseMethod(const CRawImage &image) const;
    int methodA, methodB, stripsA, stripsB;
};

// Id 21: camera frame: find, crop, size, orient and deskew the card.
class CKXAutoProcess : public CKXProcessImgBase {
public:
    CKXAutoProcess(int orientationHint = 0, bool keepSize = false, int whiteFill = 0,
                   double minSkew = 0.017, double maxSkew = 0.3)
        : orientationHint(orientationHint), keepSize(keepSize), whiteFill(whiteFill),
          minSkew(minSkew), maxSkew(maxSkew) {}
    // Without a judge the card keeps its orientation.
    int Process(CRawImage &image) override { return ProcessWithJudge(image, nullptr); }
    int ProcessWithJudge(CRawImage &image, const OrientationJudge *judge) override;
    // The size the found card is brought to (see CKXReSizeImage).
    static constexpr int kWorkWidth = 1400;
    static constexpr int kWorkHeight = 800;
    int orientationHint;
    bool keepSize;
    int whiteFill;
    double minSkew, maxSkew;
};

// Id 22: enlarge short line images.
class CScaleRegion : public CKXProcessImgBase {
public:
    CScaleRegion(int maxHeight = 25, int targetHeight = 35)
        : maxHeight(maxHeight), targetHeight(targetHeight) {}
    int Process(CRawImage &image) override;
    int maxHeight, targetHeight;
};

// Id 23: run-length morphology on 1-bit images.
class CKXMorphology : public CKXProcessImgBase {
public:
    CKXMorphology(int operation = 0, int direction = 0, int size = 0, int minHeight = 0)
        : operation(operation), direction(direction), size(size), minHeight(minHeight) {}
    int Process(CRawImage &image) override;
    int operation, direction, size, minHeight;
};

// New step of the given type, owned by the caller; null for 4, 5, 19 and ids
// outside 0..23.
std::unique_ptr<CKXProcessImgBase> CreateProcessStep(int typeId);

// Copies the parameters of `source` (same class) into `step`. False for ids
// without a step, for null pointers and for a pair of the wrong class.
bool SetStepParams(CKXProcessImgBase *step, const CKXProcessImgBase *source, int typeId);

using ProcessStepEntry = std::pair<int, std::unique_ptr<CKXProcessImgBase>>;

// Ordered steps with their type ids; owns the steps, copies deeply.
class ProcessStepList : public std::vector<ProcessStepEntry> {
public:
    ProcessStepList() = default;
    ProcessStepList(const ProcessStepList &other);
    ProcessStepList &operator=(const ProcessStepList &other);
    ProcessStepList(ProcessStepList &&) noexcept = default;
    ProcessStepList &operator=(ProcessStepList &&) noexcept = default;

    // Adds a new step of `typeId` with the parameters of `params` (null:
    // factory defaults). False, and nothing added, when there is no such step.
    bool Append(int typeId, const CKXProcessImgBase *params = nullptr);
    // Scales every step to an image of the given sides.
    void ScaleToImage(int longSide, int shortSide);
    // Runs the steps in order on `image`; results are ignored. Steps that
    // turn the card ask `judge`; with null they leave the orientation alone
    // (lists of binarisation steps never turn).
    void Run(CRawImage &image, const OrientationJudge *judge) const;
    // First step of a type, or null.
    CKXProcessImgBase *FindFirst(int typeId) const;
};


