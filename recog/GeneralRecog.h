// The process-wide recogniser facade: one CGeneralRecog that loads recognisers
// on first use, the selection set before every recognition, and the calls
// line recognition makes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "recog/GrayChar.h"
#include "recog/RecogTypes.h"

// A wrapper of a module that is not available on this platform: it never
// loads and never recognises.
class CUnavailableRecognizer {
public:
    static constexpr int kNotAvailable = 2;
    int Init() { return kNotAvailable; }
    void Free() {}
};

class CGeneralRecog {
public:
    static constexpr int kSubtypeCount = 18;
    static constexpr int kFreedSubtypes = 20;

    CGeneralRecog();
    virtual ~CGeneralRecog();

    // Loads a subtype once; returns its status (0 ready). Subtypes above 17
    // and negative ones return 1.
    int Init(int subtype, const std::string &dataFolder, const std::string &kernelPath);
    int Status(int subtype) const;
    // The gray recogniser of a ready subtype, or null.
    CGrayChar *Gray(int subtype) const;
    void FreeAll();

private:
    int status_[kSubtypeCount];
    CUnavailableRecognizer prtCcjk_[2], prtMc_, handChs_, handDigital_, gridHandDig_, grayId_;
    int lastResult_ = 0;
    std::unique_ptr<CGrayChar> gray_[kSubtypeCount];

    CUnavailableRecognizer *Member(int subtype);
};

// Where recognisers come from. The data folder holds the dictionaries; the
// kernel folder holds the classifier module (libGlyphCore.so; GlyphCore.dll on
// Windows). Both are absolute UTF-8 paths ending in a separator.
// Empty values fall back to the folder of the library itself.
void SetRecognizerDataFolder(const std::string &folder);
void SetKernelModuleFolder(const std::string &folder);
std::string RecognizerDataFolder();
std::string KernelModulePath();

int EnsureRecognizerLoaded(RecognizerSetting &setting);
int InitRecognizer(int engineType, int subtype, const std::string &folder);
int SelectRecognizer(int engineType, int subtype, int range, int flags);
int ApplyRecognizerSetting(const RecognizerSetting &setting);
// Clears `result`, then recognises the request's box with the selected
// recogniser: 0 success, 1 refused or failed, 3 a wrapper error.
int RecognizeCharImage(const RecogRequest &request, CharResult &result);
// Whole-line recognition: no recogniser on the card road offers it.
int RecognizeLineImage(const RecogRequest &request);
// Copies the whole-line results when `capacity` suffices; returns their count.
int GetLineImageResults(CharResult *results, int capacity);
// Frees every loaded recogniser; called when the engine is released.
void FreeRecognizers();

// Number of kernel recognitions since the counter was last reset (for
// measuring how often line recognition calls the classifier).
long long RecognitionCallCount();
void ResetRecognitionCallCount();
