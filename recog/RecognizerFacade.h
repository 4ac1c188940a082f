// The recogniser facade: the character recognisers of one owner, loaded on
// first use, the selection set before every recognition, and the calls line
// recognition makes. The engine owns one (api/RecogEngine.h) and lends it to
// every run; tools and tests that read without an engine make their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "recog/GrayChar.h"
#include "recog/LatinLineReader.h"
#include "recog/RecogTypes.h"

class CRecognizerFacade {
public:
    static constexpr int kSubtypeCount = 18;
    // Engine type of the gray recognisers, the only ones there are; the
    // vendor OCR SDK (2) and the barcode readers (3) are not available.
    static constexpr int kGrayEngine = 1;
    // Load status of a subtype that names a recogniser of another product.
    static constexpr int kNotAvailable = 2;

    // Folders as SetDataFolder and SetKernelModuleFolder take them.
    explicit CRecognizerFacade(const std::string &dataFolder = std::string(),
                               const std::string &kernelFolder = std::string());
    ~CRecognizerFacade();
    CRecognizerFacade(const CRecognizerFacade &) = delete;
    CRecognizerFacade &operator=(const CRecognizerFacade &) = delete;

    // Where recognisers come from: the data folder holds the dictionaries,
    // the kernel folder the classifier module (libGlyphCore.so; GlyphCore.dll
    // on Windows). Absolute UTF-8 paths; a separator is appended when
    // missing. Recognisers already loaded stay as they are.
    void SetDataFolder(const std::string &folder);
    void SetKernelModuleFolder(const std::string &folder);
    // The data folder set, or the folder of the library itself when none is.
    std::string DataFolder() const;
    // The module in the kernel folder set; without one, the module beside
    // the library (or in ../lib/ beside an installed program); empty when the
    // library's folder is unknown.
    std::string KernelModulePath() const;

    // Loads the recogniser of a subtype once, by absolute path: 0 ready,
    // kNotAvailable for the subtypes of other products, 1 for another engine
    // type, a subtype outside 0..17 or a module or dictionary that does not
    // load (tried again on the next call).
    int Load(int engineType, int subtype);
    // Load for a setting: 0 (the setting is marked loaded) or 1.
    int EnsureLoaded(RecognizerSetting &setting);
    // The recogniser and range the next RecognizeChar reads with. 0.
    int Select(int engineType, int subtype, int range, int flags);
    // Select with a setting's values: 0, or 1 when the selection failed.
    int Apply(const RecognizerSetting &setting);
    // Clears `result`, then recognises the request's box with the selected
    // recogniser: 0 success, 1 refused (empty box, box outside the image, not
    // 8-bit, nothing loaded for the selection) or failed.
    int RecognizeChar(const RecogRequest &request, CharResult &result);
    // Whole-line recognition: no recogniser on the card road offers it (1).
    int RecognizeLineImage(const RecogRequest &request);
    // Copies the whole-line results when `capacity` suffices; returns their count.
    int GetLineImageResults(CharResult *results, int capacity) const;
    // Frees every loaded recogniser; each loads again on demand.
    void FreeAll();

    // The Latin line reader, loaded from the data folder on first use: null
    // when it is switched off, or its model is missing or refused (then
    // LatinReaderProblem says why and lines are read by the glyph classifier
    // alone). The model is tried once until FreeAll or a new data folder.
    const CLatinLineReader *LatinReader();
    const std::string &LatinReaderProblem() const { return latinProblem_; }
    // On by default; off reads every line with the glyph classifier alone
    // (to measure what the line reader brings).
    void EnableLatinReader(bool on);

    // Kernel recognitions since the counter was last reset (for measuring
    // how often line recognition calls the classifier).
    long long RecognitionCallCount() const { return recognitions_; }
    void ResetRecognitionCallCount() { recognitions_ = 0; }

private:
    CLatinLineReader latin_;
    bool latinTried_ = false;
    bool latinEnabled_ = true;
    std::string latinProblem_;

    struct Selection {
        int engineType = 0;
        int subtype = 0;
        int range = 0;
        int flags = 0;
    };

    // Per subtype: -1 never loaded (or freed), 0 ready, else the failure of
    // the last try.
    int status_[kSubtypeCount];
    std::unique_ptr<CGrayChar> gray_[kSubtypeCount];
    Selection selection_;
    std::string dataFolder_;
    std::string kernelFolder_;
    std::vector<CharResult> lineResults_;
    long long recognitions_ = 0;

    // The gray recogniser of a ready subtype, or null.
    CGrayChar *Ready(int subtype) const;
};
