#include "recog/GeneralRecog.h"

#include "platform/ExecutablePath.h"
#include "platform/FileAccess.h"
#include "platform/ModuleLoader.h"

namespace {

std::string KernelModuleName() { return ModuleFileName("GlyphCore"); }

struct Selection {
    int engineType = 0;
    int subtype = 0;
    int range = 0;
    int flags = 0;
};

struct FacadeState {
    CGeneralRecog general;
    Selection selection;
    std::string dataFolder;
    std::string kernelFolder;
    std::vector<CharResult> lineResults;
    long long recognitions = 0;
};

// Never destroyed: hosts may free the engine from their own static
// destructors or exit handlers, after this file's statics would be gone.
FacadeState &Facade() {
    static FacadeState *state = new FacadeState;
    return *state;
}

std::string WithSlash(std::string folder) {
    // Folders the engine hands over already end in '/' or '\\'.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder.push_back('/');
    return folder;
}

std::string OwnFolder() { return ModuleFolderOf(reinterpret_cast<const void *>(&OwnFolder)); }

}  // namespace

CGeneralRecog::CGeneralRecog() {
    for (int &s : status_) s = -1;
}

CGeneralRecog::~CGeneralRecog() { FreeAll(); }

CUnavailableRecognizer *CGeneralRecog::Member(int subtype) {
    switch (subtype) {
        case 0: return &prtCcjk_[0];
        case 1: return &prtCcjk_[1];
        case 2: return &prtMc_;
        case 3: return &handChs_;
        case 4: return &handDigital_;
        case 5: return &gridHandDig_;
        case 8: return &grayId_;
        default: return nullptr;
    }
}

int CGeneralRecog::Init(int subtype, const std::string &dataFolder, const std::string &kernelPath) {
    if (subtype < 0 || subtype >= kSubtypeCount) return 1;
    if (status_[subtype] == 0) return 0;
    if (CUnavailableRecognizer *member = Member(subtype)) {
        status_[subtype] = member->Init();
        return status_[subtype];
    }
    if (!gray_[subtype]) gray_[subtype] = CreateGrayRecognizer(subtype);
    if (!gray_[subtype]) return status_[subtype] = 1;
    std::string path = WithSlash(dataFolder) + gray_[subtype]->DictionaryFile();
    status_[subtype] = gray_[subtype]->Init(kernelPath, path);
    return status_[subtype];
}

int CGeneralRecog::Status(int subtype) const {
    return (subtype >= 0 && subtype < kSubtypeCount) ? status_[subtype] : 1;
}

CGrayChar *CGeneralRecog::Gray(int subtype) const {
    if (subtype < 0 || subtype >= kSubtypeCount || status_[subtype] != 0) return nullptr;
    return gray_[subtype].get();
}

void CGeneralRecog::FreeAll() {
    for (int s = 0; s < kSubtypeCount; ++s) {
        // Objects that failed to load hold no kernel state but may hold a
        // module: drop them too, so that the next load starts afresh.
        if (status_[s] != 0) {
            gray_[s].reset();
            continue;
        }
        if (CUnavailableRecognizer *member = Member(s)) member->Free();
        if (gray_[s]) {
            gray_[s]->Free();
            gray_[s].reset();
        }
        status_[s] = -1;
    }
}

void SetRecognizerDataFolder(const std::string &folder) { Facade().dataFolder = WithSlash(folder); }
void SetKernelModuleFolder(const std::string &folder) { Facade().kernelFolder = WithSlash(folder); }

std::string RecognizerDataFolder() {
    const std::string &set = Facade().dataFolder;
    return set.empty() ? OwnFolder() : set;
}

std::string KernelModulePath() {
    if (!Facade().kernelFolder.empty()) return Facade().kernelFolder + KernelModuleName();
    const std::string own = OwnFolder();
    if (own.empty()) return std::string();
    // Beside the code that loads it (the library, or a program linked with
    // it statically); an installed program finds it in the library folder.
    const std::string beside = own + KernelModuleName();
    const std::string installed = own + "../lib/" + KernelModuleName();
    if (!FileReadableUtf8(beside) && FileReadableUtf8(installed)) return installed;
    return beside;
}

int EnsureRecognizerLoaded(RecognizerSetting &setting) {
    if (InitRecognizer(setting.engineType, setting.subtype, RecognizerDataFolder()) != 0) return 1;
    setting.loaded = true;
    return 0;
}

int InitRecognizer(int engineType, int subtype, const std::string &folder) {
    // Modules and dictionaries are opened by absolute path; the current
    // directory of the host is never touched.
    if (engineType == 1) return Facade().general.Init(subtype, folder, KernelModulePath());
    // The vendor OCR SDK (2) and the barcode readers (3) are not available.
    return 1;
}

int SelectRecognizer(int engineType, int subtype, int range, int flags) {
    Facade().selection = Selection{engineType, subtype, range, flags};
    return 0;
}

int ApplyRecognizerSetting(const RecognizerSetting &setting) {
    if (SelectRecognizer(setting.engineType, setting.subtype, setting.range, setting.flags) != 0)
        return 1;
    // Only engine type 2 takes a character list, and it is not available.
    return 0;
}

int RecognizeCharImage(const RecogRequest &request, CharResult &result) {
    result = CharResult{};
    FacadeState &f = Facade();
    const PixelRect &box = request.box;
    if (box.IsEmpty()) return 1;
    if (f.selection.engineType != 1 || !request.rows) return 1;
    // The kernel reads bytes: only 8-bit sources, and only boxes inside them.
    if (request.bitsPerPixel != 8 || request.width <= 0 || request.height <= 0) return 1;
    if (box.left < 0 || box.top < 0 || box.left >= request.width || box.top >= request.height)
        return 1;
    result.box = box;
    CGrayChar *gray = f.general.Gray(f.selection.subtype);
    if (!gray) return 1;
    ++f.recognitions;
    int rc =
        gray->Recognize(request.rows, request.width, request.height, box.left, box.top, box.right,
                        box.bottom, result.codes, result.distances, f.selection.range);
    if (rc != 0) result.ClearCandidates();
    return rc == 0 ? 0 : 1;
}

int RecognizeLineImage(const RecogRequest &) {
    Facade().lineResults.clear();
    return 1;
}

int GetLineImageResults(CharResult *results, int capacity) {
    const std::vector<CharResult> &all = Facade().lineResults;
    int count = static_cast<int>(all.size());
    if (results && capacity >= count)
        for (int i = 0; i < count; ++i) results[i] = all[i];
    return count;
}

void FreeRecognizers() {
    Facade().general.FreeAll();
    Facade().lineResults.clear();
}

long long RecognitionCallCount() { return Facade().recognitions; }
void ResetRecognitionCallCount() { Facade().recognitions = 0; }
