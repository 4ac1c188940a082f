#include "api/RecogEngine.h"

#include <algorithm>
#include <iterator>

#include "api/templates/TemplateBuild.h"
#include "fields/address/AddressDictionary.h"
#include "platform/ExecutablePath.h"
#include "platform/TextConvert.h"
#include "api/templates/TemplateBuild.h"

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

bool CRecogEngine::ResolveDataDir(const KXChar *arg, KXString &dir) {
    dir.clear();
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
    return dir.size() < static_cast<size_t>(kDataDirUnits);
}

int CRecogEngine::Init(int captureSource, const KXChar *dataDirArg) {
    open_ = true;
    if (initialised) return 0;
    lastTemplateId = -1;
    cardRoi = PixelRect{};
    detectedCardRect = PixelRect{};
    if (CreateTemplatesForSource(captureSource, templates) != 0) return 1;
    KXString dataDir;
    if (!ResolveDataDir(dataDirArg, dataDir)) {
        templates.clear();  // a refused directory leaves the engine as before
        return 1;
    }

    // Dictionaries are opened by absolute path in this folder, never through
    // the current directory. Narrow paths inside the library are UTF-8, so a
    // folder the ANSI code page cannot spell still opens.
    recognizers.SetDataFolder(KxToUtf8(dataDir));
    // Camera chains turn cards by reading them, with this engine's recognisers.
    orientationJudge = std::make_unique<CardOrientationJudge>(recognizers);
    LoadAddressDictionary(dataDir.c_str());  // a missing or bad file leaves it empty or partial
    initialised = true;
    return 0;
}

void CRecogEngine::Close() {
    initialised = false;
    templates = std::vector<TemplateRecord>();
    results = std::vector<FieldResult>();
    lastTemplateId = -1;
    cardRoi = PixelRect{};
    detectedCardRect = PixelRect{};
    std::fill(std::begin(sideCorners), std::end(sideCorners), 0);
    portraitOutput = false;
    phoneNumbers = std::vector<KXString>();
    orientationJudge.reset();
    recognizers.FreeAll();
    open_ = false;
}

int CRecogEngine::LoadAddressDictionary(const KXChar *dataDir) {
    if (addressDictionaryRead_) return 0;
    addressDictionary_.Clear();
    if (!addressDictionary_.ReadFromFolder(dataDir)) return 1;
    addressDictionaryRead_ = true;
    return 0;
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
    sideLine.state.SetRoi(left, top, right, bottom);
    return 0;
}
