// The one engine of the process, reached through a process-wide pointer that
// is null before InitKarvex and after FreeKarvex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/FieldResult.h"
#include "api/TemplateRecord.h"
#include "platform/KxText.h"
#include "sideline/OrientationDetector.h"

class CRecogEngine {
public:
    static constexpr int kDataDirUnits = 1024;   // with the terminator
    static constexpr int kSavePathUnits = 256;   // with the terminator
    static constexpr int kPhoneUnits = 500;      // one split number with terminator

    bool initialised = false;
    std::vector<TemplateRecord> templates;
    std::vector<FieldResult> results;
    int lastTemplateId = -1;
    KXChar dataDir[kDataDirUnits] = {0};
    PixelRect cardRoi;
    PixelRect detectedCardRect;
    std::vector<KXString> phoneNumbers;
    bool portraitOutput = false;
    int sideCorners[8] = {0};
    // Handed to the preprocessing steps of every run; set while initialised.
    std::unique_ptr<CardOrientationJudge> orientationJudge;

    // Returns 0 when ready, 1 for an unsupported source or an unusable
    // data directory.
    int Init(int captureSource, const KXChar *dataDirArg);
    // Clears results and templates and frees the recognisers.
    void ReleaseAll();
    // 0, or -1 for a path that is null or does not fit the step's field.
    int SetSaveImagePath(const KXChar *path);
    int SetCardROI(int left, int top, int right, int bottom);

    // The camera road (RecogEngineSideLine.cpp): card edges in a preview
    // frame, its sharpness, and the straightened card's recognition.
    int DetectSideLine(const uint8_t *pixels, int width, int height, int bitsPerPixel);
    int CheckPicIsClear(const uint8_t *pixels, int width, int height, int bitsPerPixel) const;
    int RecogSideLineImage(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                           int templateId);

    // Whether a capture source has templates.
    static bool IsKnownSource(int captureSource);

private:
    bool ResolveDataDir(const KXChar *arg);
};

// Process-wide values beside the engine, read by other subsystems.
struct KarvexProcessState {
    CRecogEngine *engine = nullptr;
    char dataDirAnsi[CRecogEngine::kDataDirUnits] = {0};    // UTF-8 here
    char dataDirCp936[CRecogEngine::kDataDirUnits] = {0};
    // The side-line detector keeps its own copy of the guide frame
    // (sideline/SideLineState.h), written by SetCardROI.
};

KarvexProcessState &ProcessState();
