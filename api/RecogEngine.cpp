#include "api/RecogEngine.h"

#include <cstring>

#include "api/templates/TemplateBuild.h"
#include "fields/address/AddressDictionary.h"
#include "platform/ExecutablePath.h"
#include "platform/TextConvert.h"
#include "recog/GeneralRecog.h"
#include "sideline/OrientationDetector.h"
#include "sideline/SideLineState.h"

KarvexProcessState &ProcessState() {
    static KarvexProcessState state;
    return state;
}

bool CRecogEngine::IsKnownSource(int captureSource) {
    switch (captureSource) {
        case KX_SOURCE_SCANNER:
        case KX_SOURCE_DESKTOP_CAMERA:
        case KX_SOURCE_PHONE_CAMERA:
        case KX_SOURCE_GUIDE_FRAME:
        case KX_SOURCE_SERVER:
            return true;
        default:
            return false;
    }
}

bool CRecogEngine::ResolveDataDir(const KXChar *arg) {
    dataDir[0] = 0;
    KXString dir;
    if (!arg || arg[0] == 0) {
        // The host program's folder, as the module lookup falls back to it.
        dir = Utf8ToUtf16(ExecutableFolder());
        if (dir.empty()) return false;
    } else {
        size_t n = KxLength(arg, kDataDirUnits);
        if (n >= kDataDirUnits) return false;
        dir.assign(arg, n);
        if (dir.back() != u'/' && dir.back() != u'\\') dir.push_back(u'/');
    }
    // Refuse rather than cut: a shortened directory would silently name
    // another folder.
    if (dir.size() >= static_cast<size_t>(kDataDirUnits)) return false;
    std::memcpy(dataDir, dir.c_str(), (dir.size() + 1) * sizeof(KXChar));
    return true;
}

int CRecogEngine::Init(int captureSource, const KXChar *dataDirArg) {
    if (initialised) return 0;
    dataDir[0] = 0;
    lastTemplateId = -1;
    cardRoi = PixelRect{};
    detectedCardRect = PixelRect{};
    if (CreateTemplatesForSource(captureSource, templates) != 0) return 1;
    if (!ResolveDataDir(dataDirArg)) {
        templates.clear();  // a refused directory leaves the engine as before
        return 1;
    }

    KarvexProcessState &ps = ProcessState();
    if (!Utf16ToAnsi(dataDir, ps.dataDirAnsi, sizeof ps.dataDirAnsi)) ps.dataDirAnsi[0] = 0;
    if (!Utf16ToCp936(dataDir, ps.dataDirCp936, sizeof ps.dataDirCp936)) ps.dataDirCp936[0] = 0;
    // Dictionaries are opened by absolute path in this folder, never through
    // the current directory. Narrow paths inside the library are UTF-8, so a
    // folder the ANSI code page cannot spell still opens.
    const std::string dataDirUtf8 = KxToUtf8(dataDir);
    SetRecognizerDataFolder(dataDirUtf8);
    // Camera chains turn cards by reading them, with this engine's dictionaries.
    orientationJudge = std::make_unique<CardOrientationJudge>(dataDirUtf8);
    LoadAddressDictionary(dataDir);  // a missing or bad file leaves it empty or partial
    initialised = true;
    return 0;
}

void CRecogEngine::ReleaseAll() {
    results.clear();
    templates.clear();
    FreeRecognizers();
    orientationJudge.reset();
    initialised = false;
}

int CRecogEngine::SetSaveImagePath(const KXChar *path) {
    if (!path) return -1;
    size_t n = KxLength(path, kSavePathUnits);
    if (n >= static_cast<size_t>(kSavePathUnits)) return -1;
    for (TemplateRecord &t : templates) {
        auto *save = dynamic_cast<CKXSaveImage *>(t.steps.FindFirst(kStepSaveImage));
        if (save) save->SetPath(path);
    }
    return 0;
}

int CRecogEngine::SetCardROI(int left, int top, int right, int bottom) {
    cardRoi = PixelRect{left, top, right, bottom};
    SetSideLineRoi(left, top, right, bottom);
    return 0;
}
