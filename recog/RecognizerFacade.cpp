#include "recog/RecognizerFacade.h"

#include "platform/ExecutablePath.h"
#include "platform/FileAccess.h"
#include "platform/ModuleLoader.h"

namespace {

std::string KernelModuleName() { return ModuleFileName("GlyphCore"); }

std::string WithSlash(std::string folder) {
    // Folders the engine hands over already end in '/' or '\\'.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder.push_back('/');
    return folder;
}

std::string OwnFolder() { return ModuleFolderOf(reinterpret_cast<const void *>(&OwnFolder)); }

// Subtypes of the maker's other products (printed and handwritten Chinese,
// handwritten digits, identity cards): their modules do not exist here.
bool IsOtherProductSubtype(int subtype) {
    return (subtype >= 0 && subtype <= 5) || subtype == 8;
}

}  // namespace

CRecognizerFacade::CRecognizerFacade(const std::string &dataFolder,
                                     const std::string &kernelFolder)
    : dataFolder_(WithSlash(dataFolder)), kernelFolder_(WithSlash(kernelFolder)) {
    for (int &s : status_) s = -1;
}

CRecognizerFacade::~CRecognizerFacade() { FreeAll(); }

void CRecognizerFacade::SetDataFolder(const std::string &folder) {
    dataFolder_ = WithSlash(folder);
    // The line reader's model comes from the data folder too.
    latin_.Unload();
    latinTried_ = false;
}

void CRecognizerFacade::SetKernelModuleFolder(const std::string &folder) {
    kernelFolder_ = WithSlash(folder);
}

std::string CRecognizerFacade::DataFolder() const {
    return dataFolder_.empty() ? OwnFolder() : dataFolder_;
}

std::string CRecognizerFacade::KernelModulePath() const {
    if (!kernelFolder_.empty()) return kernelFolder_ + KernelModuleName();
    const std::string own = OwnFolder();
    if (own.empty()) return std::string();
    // Beside the code that loads it (the library, or a program linked with
    // it statically); an installed program finds it in the library folder.
    const std::string beside = own + KernelModuleName();
    const std::string installed = own + "../lib/" + KernelModuleName();
    if (!FileReadableUtf8(beside) && FileReadableUtf8(installed)) return installed;
    return beside;
}

int CRecognizerFacade::Load(int engineType, int subtype) {
    if (engineType != kGrayEngine) return 1;
    if (subtype < 0 || subtype >= kSubtypeCount) return 1;
    int &status = status_[subtype];
    if (status == 0) return 0;
    if (IsOtherProductSubtype(subtype)) return status = kNotAvailable;
    std::unique_ptr<CGrayChar> &gray = gray_[subtype];
    if (!gray) gray = CreateGrayRecognizer(subtype);
    if (!gray) return status = 1;
    // Modules and dictionaries are opened by absolute path; the current
    // directory of the host is never touched.
    const std::string dictionary = WithSlash(DataFolder()) + gray->DictionaryFile();
    status = gray->Init(KernelModulePath(), dictionary);
    return status;
}

int CRecognizerFacade::EnsureLoaded(RecognizerSetting &setting) {
    if (Load(setting.engineType, setting.subtype) != 0) return 1;
    setting.loaded = true;
    return 0;
}

int CRecognizerFacade::Select(int engineType, int subtype, int range, int flags) {
    selection_ = Selection{engineType, subtype, range, flags};
    return 0;
}

int CRecognizerFacade::Apply(const RecognizerSetting &setting) {
    if (Select(setting.engineType, setting.subtype, setting.range, setting.flags) != 0) return 1;
    // Only engine type 2 takes a character list, and it is not available.
    return 0;
}

CGrayChar *CRecognizerFacade::Ready(int subtype) const {
    if (subtype < 0 || subtype >= kSubtypeCount || status_[subtype] != 0) return nullptr;
    return gray_[subtype].get();
}

int CRecognizerFacade::RecognizeChar(const RecogRequest &request, CharResult &result) {
    result = CharResult{};
    const PixelRect &box = request.box;
    if (box.IsEmpty()) return 1;
    if (selection_.engineType != kGrayEngine || !request.rows) return 1;
    // The kernel reads bytes: only 8-bit sources, and only boxes inside them.
    if (request.bitsPerPixel != 8 || request.width <= 0 || request.height <= 0) return 1;
    if (box.left < 0 || box.top < 0 || box.left >= request.width || box.top >= request.height)
        return 1;
    result.box = box;
    CGrayChar *gray = Ready(selection_.subtype);
    if (!gray) return 1;
    ++recognitions_;
    int rc =
        gray->Recognize(request.rows, request.width, request.height, box.left, box.top, box.right,
                        box.bottom, result.codes, result.distances, selection_.range);
    if (rc != 0) result.ClearCandidates();
    return rc == 0 ? 0 : 1;
}

int CRecognizerFacade::RecognizeLineImage(const RecogRequest &) {
    lineResults_.clear();
    return 1;
}

int CRecognizerFacade::GetLineImageResults(CharResult *results, int capacity) const {
    int count = static_cast<int>(lineResults_.size());
    if (results && capacity >= count)
        for (int i = 0; i < count; ++i) results[i] = lineResults_[static_cast<size_t>(i)];
    return count;
}

void CRecognizerFacade::FreeAll() {
    for (int s = 0; s < kSubtypeCount; ++s) {
        // Objects that failed to load hold no kernel state but may hold a
        // module: drop them too, so that the next load starts afresh.
        if (status_[s] != 0) {
            gray_[s].reset();
            continue;
        }
        if (gray_[s]) {
            gray_[s]->Free();
            gray_[s].reset();
        }
        status_[s] = -1;
    }
    lineResults_.clear();
    latin_.Unload();
    latinTried_ = false;
}

const CLatinLineReader *CRecognizerFacade::LatinReader() {
    if (!latinEnabled_) return nullptr;
    if (!latinTried_) {
        latinTried_ = true;
        latinProblem_.clear();
        if (!latin_.Load(WithSlash(DataFolder()) + kLatinLineModelFile, latinProblem_)) latin_.Unload();
    }
    return latin_.IsLoaded() ? &latin_ : nullptr;
}

void CRecognizerFacade::EnableLatinReader(bool on) { latinEnabled_ = on; }
