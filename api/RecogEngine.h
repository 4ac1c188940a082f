// The engine behind the exports. It owns what a recognition run reads with
// and what it leaves behind, and lends them to the layers below by
// reference; nothing below reaches for them:
//   recognizers        the character recognisers and the Latin line reader,
//                      loaded on first use from the data folder (the one
//                      place it is kept); each run reads its card's lines
//                      through a CLineReader over them
//   AddressDictionary  the divisions Chinese addresses are aligned with
//   orientationJudge   the orientation tests the camera chains ask
//   sideLine           the side-line detector of the camera road
//   results            the result store the Obtain exports answer from
//
// Sessions: InitKarvex opens one and FreeKarvex closes it; outside a session
// the exports answer as without an engine. The engine itself outlives its
// sessions (api/Exports.cpp makes it once), because hosts have always seen
// some things last from one session to the next: the address dictionary once
// read, the side-line detector's state (guide frame, last frame, the card's
// orientation) and the recognisers' data folder. The rest is the session's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/FieldResult.h"
#include "api/TemplateRecord.h"
#include "fields/address/AddressDictionary.h"
#include "platform/KxText.h"
#include "recog/RecognizerFacade.h"
#include "sideline/OrientationDetector.h"
#include "sideline/SideLineDetector.h"

class CRecogEngine {
public:
    static constexpr int kDataDirUnits = 1024;   // with the terminator
    static constexpr int kSavePathUnits = 256;   // with the terminator

    // Opens a session when none is open, then makes the templates of a
    // capture source and reads the data directory. 0 when ready (also when
    // already initialised: nothing changes), 1 for an unsupported source or
    // an unusable data directory (the session stays open, not initialised).
    int Init(int captureSource, const KXChar *dataDirArg);
    // Closes the session: results, templates, split numbers and the camera
    // road's corners and guide frame go, the recognisers are freed. What
    // lasts (see above) stays.
    void Close();
    bool IsOpen() const { return open_; }

    // 0, or -1 for a path that is null or does not fit the step's field.
    int SetSaveImagePath(const KXChar *path);
    int SetCardROI(int left, int top, int right, int bottom);

    // The camera road (RecogEngineSideLine.cpp): card edges in a preview
    // frame, its sharpness, and the straightened card's recognition.
    int DetectSideLine(const uint8_t *pixels, int width, int height, int bitsPerPixel);
    int CheckPicIsClear(const uint8_t *pixels, int width, int height, int bitsPerPixel) const;
    int RecogSideLineImage(const uint8_t *pixels, int width, int height, int bitsPerPixel,
                           int templateId);

    // Reads "Address.txt" from `dataDir` (ending in a separator) unless a
    // file was read before: 0 when read now or before (also an empty file),
    // 1 when it cannot be opened; the next call tries again then. Only that
    // path is opened, never a file of the current directory.
    int LoadAddressDictionary(const KXChar *dataDir);
    const CAddressDictionary &AddressDictionary() const { return addressDictionary_; }

    // Whether a capture source has templates.
    static bool IsKnownSource(int captureSource);

    // Lasting from one session to the next.
    CRecognizerFacade recognizers;
    CSideLineDetector sideLine;

    // The session's.
    bool initialised = false;
    std::vector<TemplateRecord> templates;
    std::vector<FieldResult> results;
    int lastTemplateId = -1;
    PixelRect cardRoi;           // guide frame RecogSideLineImage straightens within
    PixelRect detectedCardRect;  // inside the card DetectSideLine found last
    int sideCorners[8] = {0};    // its corners, as GetSideLinePos reports them
    bool portraitOutput = false;
    std::vector<KXString> phoneNumbers;
    // Handed to the preprocessing steps of every run; set while initialised.
    std::unique_ptr<CardOrientationJudge> orientationJudge;

private:
    bool open_ = false;
    CAddressDictionary addressDictionary_;
    bool addressDictionaryRead_ = false;

    // The data directory InitKarvex names, with a separator at its end; the
    // host program's folder for null or empty. False when it is refused.
    static bool ResolveDataDir(const KXChar *arg, KXString &dir);
};

// The engine behind the exports (defined with them, in api/Exports.cpp), for
// tools and tests that look inside it: null before the first InitKarvex,
// closed (IsOpen false) after FreeKarvex.
CRecogEngine *ExportedEngine();
