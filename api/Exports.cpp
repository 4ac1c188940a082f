// The twenty exported functions: each checks that the engine exists and
// forwards to it.
#include <cstring>

#include "api/FieldResult.h"
#include "api/RecogEngine.h"
#include "api/RecognitionPipeline.h"
#include "fields/repair/PhoneNumberSplitter.h"
#include "karvex.h"

namespace {

const KXChar kVersion[] = KX_TEXT("Karvex SDK 2.3.2.6");

// The one engine of the process, made by the first InitKarvex. It is never
// destroyed: what lasts from one session to the next lives in it, and hosts
// may call FreeKarvex from their own static destructors or exit handlers.
CRecogEngine *processEngine = nullptr;

// The engine while a session is open, else null: "no engine" to the host.
CRecogEngine *Engine() {
    // Null both before the first InitKarvex and after FreeKarvex, so every export answers a closed
    // session exactly as it answers a missing engine.
    return processEngine && processEngine->IsOpen() ? processEngine : nullptr;
}

}  // namespace

CRecogEngine *ExportedEngine() { return processEngine; }

extern "C" {

KXEXPORT int KXAPI InitKarvex(int captureSource, const KXChar *dataDir) {
    // The engine is made only once; a later InitKarvex reopens the session on the same object, so
    // what lasts between sessions is kept.
    if (!processEngine) processEngine = new CRecogEngine();
    return processEngine->Init(captureSource, dataDir);
}

KXEXPORT void KXAPI FreeKarvex(void) {
    // Only closes the session; the engine object stays for the next InitKarvex, and with no open
    // session nothing happens.
    if (CRecogEngine *e = Engine()) e->Close();
}

KXEXPORT int KXAPI ObtainVersionInfo(KXChar *buffer, int length) {
    // The array's size counts the terminator, so one is taken off. The count is returned in every
    // case: a null buffer or a length <= 0 asks only for the size, and a buffer of at least n
    // units gets the n units with no terminator added.
    const int n = static_cast<int>(sizeof kVersion / sizeof kVersion[0]) - 1;
    if (!buffer || length <= 0) return n;
    if (length >= n)
        std::memcpy(buffer, kVersion, n * sizeof(KXChar));
    else
        ZeroHostBuffer(buffer, length);
    return n;
}

KXEXPORT int KXAPI SetSaveImagePath(const KXChar *path) {
    CRecogEngine *e = Engine();
    // -1 only when no session is open; any other value is the engine's own answer.
    return e ? e->SetSaveImagePath(path) : -1;
}

KXEXPORT int KXAPI SetCardROI(int left, int top, int right, int bottom) {
    CRecogEngine *e = Engine();
    return e ? e->SetCardROI(left, top, right, bottom) : -1;
}

KXEXPORT int KXAPI RecogImage(const KXChar *imagePath, int templateId) {
    CRecogEngine *e = Engine();
    if (!e) return -1;
    // -1 means no open session, while kRunRefused means a session that is open but not initialised
    // (for example after a refused data directory), a null path or a file that does not load.
    if (!e->initialised || !imagePath) return kRunRefused;
    CRawImage card;
    if (!card.Load(imagePath)) return kRunRefused;
    return RecognizeCard(*e, card, templateId);
}

KXEXPORT int KXAPI RecogMemory(const unsigned char *pixels, int width, int height,
                              int bitsPerPixel, int templateId) {
    CRecogEngine *e = Engine();
    if (!e) return -1;
    return RecognizeHostBuffer(*e, pixels, width, height, bitsPerPixel, templateId);
}

KXEXPORT int KXAPI ObtainRecogResult(int fieldType, int index, KXChar *buffer, int length) {
    CRecogEngine *e = Engine();
    // CResultStore only holds a reference to the engine's results, so each call looks at the
    // stored records without copying them.
    return e ? CResultStore(e->results).RecogResult(fieldType, index, buffer, length) : -1;
}

KXEXPORT int KXAPI ObtainFieldName(int fieldType, KXChar *buffer, int length) {
    CRecogEngine *e = Engine();
    return e ? CResultStore(e->results).FieldName(fieldType, buffer, length) : -1;
}

KXEXPORT int KXAPI ObtainResultCount(int fieldType) {
    CRecogEngine *e = Engine();
    return e ? CResultStore(e->results).ResultCount(fieldType) : -1;
}

KXEXPORT int KXAPI ObtainResultPosition(int fieldType, int index, int *left, int *right,
                                       int *top, int *bottom) {
    CRecogEngine *e = Engine();
    return e ? CResultStore(e->results).ResultPosition(fieldType, index, left, right, top, bottom)
             : -1;
}

KXEXPORT int KXAPI ObtainCharCount(int fieldType, int index) {
    CRecogEngine *e = Engine();
    return e ? CResultStore(e->results).CharCount(fieldType, index) : -1;
}

KXEXPORT int KXAPI ObtainCharPosition(int fieldType, int index, int charIndex, int *left,
                                     int *right, int *top, int *bottom) {
    CRecogEngine *e = Engine();
    return e ? CResultStore(e->results)
                   .CharPosition(fieldType, index, charIndex, left, right, top, bottom)
             : -1;
}

KXEXPORT int KXAPI DetectSideLine(const unsigned char *pixels, int width, int height,
                                 int bitsPerPixel, float *leftAngle, float *topAngle,
                                 float *rightAngle, float *bottomAngle) {
    CRecogEngine *e = Engine();
    // Without an engine this returns 0, the same value as "no card found", not -1; the four angle
    // pointers are not written here.
    return e ? e->DetectSideLine(pixels, width, height, bitsPerPixel) : 0;
}

KXEXPORT int KXAPI RecogSideLineImage(const unsigned char *pixels, int width, int height,
                                     int pixelFormat, int templateId) {
    CRecogEngine *e = Engine();
    // The host's pixelFormat is handed over as the engine's bits-per-pixel argument.
    return e ? e->RecogSideLineImage(pixels, width, height, pixelFormat, templateId) : -1;
}

KXEXPORT int KXAPI GetSideLinePos(int *x0, int *y0, int *x1, int *y1, int *x2, int *y2,
                                 int *x3, int *y3) {
    CRecogEngine *e = Engine();
    if (!e) return -1;
    // Corners come in x, y pairs from the last DetectSideLine; they are all zero after a frame
    // with no card or after the session is closed, and null pointers are skipped.
    int *out[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    for (int i = 0; i < 8; ++i)
        if (out[i]) *out[i] = e->sideCorners[i];
    return 0;
}

KXEXPORT int KXAPI CheckPicIsClearKX(const unsigned char *pixels, int width, int height,
                                    int bitsPerPixel) {
    CRecogEngine *e = Engine();
    // Without an engine this returns 0, the same as a frame that is not clear.
    return e ? e->CheckPicIsClear(pixels, width, height, bitsPerPixel) : 0;
}

KXEXPORT int KXAPI SplitPhoneNumber(int reserved1, const KXChar *text, int reserved2) {
    CRecogEngine *e = Engine();
    // Both reserved arguments are ignored; each split replaces the whole list of the previous one.
    if (!e || !text) return -1;
    e->phoneNumbers = CPhoneNumberSplitter::Split(text);
    return 0;
}

KXEXPORT int KXAPI ObtainPhoneNumberCount(void) {
    CRecogEngine *e = Engine();
    return e ? static_cast<int>(e->phoneNumbers.size()) : -1;
}

KXEXPORT int KXAPI ObtainOnePhoneNumber(int index, KXChar *buffer, int length) {
    CRecogEngine *e = Engine();
    if (!e) return -1;
    // The buffer is zeroed first, so an index that is out of range, negative ones included because
    // they compare as large unsigned values, returns 0 and leaves the buffer empty. A buffer
    // shorter than n receives nothing, but n is still returned.
    ZeroHostBuffer(buffer, length);
    if (static_cast<unsigned>(index) >= e->phoneNumbers.size()) return 0;
    const KXString &number = e->phoneNumbers[static_cast<size_t>(index)];
    int n = static_cast<int>(number.size());
    if (buffer && length >= n) std::memcpy(buffer, number.data(), n * sizeof(KXChar));
    return n;
}

}  // extern "C"
