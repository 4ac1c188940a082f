/*
 * Builds preprocessing steps from their type ids, copies parameters between two steps of one
 * class, and gives ProcessStepList its deep copy, append, scaling, run and lookup. Append always
 * goes through CreateProcessStep and then SetStepParams, and the list's copy constructor is built
 * on Append. A copied list therefore rebuilds each step from its id and takes its parameters from
 * the original entry. That only works while the factory and SetStepParams map each id to the same
 * class. Run hands one judge to every step in list order, and the steps all work on the same image
 * in place.
 */
#include "image/steps/ProcessStep.h"

#include <cstring>

CKXProcessImgBase::~CKXProcessImgBase() = default;

// The base step has no per-ten-thousand lengths, so it converts nothing and reports success; steps
// that do not override it keep their values.
bool CKXProcessImgBase::ScaleToImage(int, int) { return true; }

// Three pairs of ids share a class (6/7, 9/10, 11/12). Ids 4, 5 and 19, and any other unlisted id,
// reach default and give null.
std::unique_ptr<CKXProcessImgBase> CreateProcessStep(int typeId) {
    switch (typeId) {
    case kStepNoProcess: return std::make_unique<CNoProcess>();
    case kStepTrueColorToGray: return std::make_unique<CKXTrueColorToGrayEx>();
    case kStepGrayToBinary: return std::make_unique<CKXGrayToBinaryEx>();
    case kStepEraseBlackBorder: return std::make_unique<CKXEraseBlackBorderEx>();
    case kStepMedianFilter:
    case kStepMedianFilterAlt: return std::make_unique<CKXMedianFilter>();
    case kStepTiltCorrection: return std::make_unique<CKXTiltCorrection>();
    case kStepAutoCrop:
    case kStepAutoCropAlt: return std::make_unique<CKXAutoCropImage>();
    case kStepRotateImage:
    case kStepRotateImageKeep: return std::make_unique<CKXRotateImage>();
    case kStepCanny: return std::make_unique<CKXCanny>();
    case kStepAutoContrast: return std::make_unique<CKXAutoContrast>();
    case kStepReSize: return std::make_unique<CKXReSizeImage>();
    case kStepAutoRegionInvert: return std::make_unique<CKXAutoRegionInvert>();
    case kStepSaveImage: return std::make_unique<CKXSaveImage>();
    case kStepClahe: return std::make_unique<CKXClahe>();
    case kStepEvaluateBinary: return std::make_unique<CKXEvaluateBinary>();
    case kStepAutoProcess: return std::make_unique<CKXAutoProcess>();
    case kStepScaleRegion: return std::make_unique<CScaleRegion>();
    case kStepMorphology: return std::make_unique<CKXMorphology>();
    default: return nullptr;
    }
}

namespace {

// Both pointers must be of class T; a mismatched pair is refused rather than
// read through the wrong layout.
template <class T>
bool Cast(CKXProcessImgBase *step, const CKXProcessImgBase *source, T *&dst, const T *&src) {
    // Each dynamic_cast gives null when its object is not a T. If the factory built `step` for a
    // different id than `typeId`, the cast fails and nothing is written.
    dst = dynamic_cast<T *>(step);
    src = dynamic_cast<const T *>(source);
    return dst != nullptr && src != nullptr;
}

}  // namespace

bool SetStepParams(CKXProcessImgBase *step, const CKXProcessImgBase *source, int typeId) {
    if (step == nullptr || source == nullptr) return false;
    switch (typeId) {
    // These ids return true without casting and copy nothing, so the step keeps its factory state
    // whatever `source` holds.
    case kStepNoProcess:
    case kStepMedianFilter:
    case kStepMedianFilterAlt:
    case kStepAutoCrop:
    case kStepRotateImage:
    case kStepAutoContrast:
        return true;
    case kStepTrueColorToGray: {
        CKXTrueColorToGrayEx *d; const CKXTrueColorToGrayEx *s;
        if (!Cast(step, source, d, s)) return false;
        d->method = s->method;
        return true;
    }
    case kStepAutoCropAlt: {
        CKXAutoCropImage *d; const CKXAutoCropImage *s;
        if (!Cast(step, source, d, s)) return false;
        d->reserved = s->reserved;
        return true;
    }
    case kStepGrayToBinary: {
        CKXGrayToBinaryEx *d; const CKXGrayToBinaryEx *s;
        if (!Cast(step, source, d, s)) return false;
        d->passes = s->passes;
        return true;
    }
    case kStepEraseBlackBorder: {
        CKXEraseBlackBorderEx *d; const CKXEraseBlackBorderEx *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    case kStepAutoRegionInvert: {
        CKXAutoRegionInvert *d; const CKXAutoRegionInvert *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    case kStepEvaluateBinary: {
        CKXEvaluateBinary *d; const CKXEvaluateBinary *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    case kStepMorphology: {
        CKXMorphology *d; const CKXMorphology *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    case kStepTiltCorrection: {
        CKXTiltCorrection *d; const CKXTiltCorrection *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    case kStepAutoProcess: {
        CKXAutoProcess *d; const CKXAutoProcess *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    case kStepRotateImageKeep: {
        CKXRotateImage *d; const CKXRotateImage *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    case kStepCanny: {
        CKXCanny *d; const CKXCanny *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    case kStepReSize: {
        CKXReSizeImage *d; const CKXReSizeImage *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    case kStepScaleRegion: {
        CScaleRegion *d; const CScaleRegion *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    case kStepSaveImage: {
        CKXSaveImage *d; const CKXSaveImage *s;
        if (!Cast(step, source, d, s)) return false;
        // The whole fixed array is copied, kPathUnits units. The last unit is then forced to zero
        // so the stored path stays terminated even when the source's array was full.
        std::memcpy(d->path, s->path, sizeof d->path);
        d->path[CKXSaveImage::kPathUnits - 1] = 0;
        return true;
    }
    case kStepClahe: {
        CKXClahe *d; const CKXClahe *s;
        if (!Cast(step, source, d, s)) return false;
        *d = *s;
        return true;
    }
    default:
        return false;
    }
}

// Each entry is rebuilt through Append with the original step as parameters. An entry holding a
// null step is recreated with factory defaults. An entry whose id has no factory step is left out,
// so the copy can be shorter than `other`.
ProcessStepList::ProcessStepList(const ProcessStepList &other) : std::vector<ProcessStepEntry>() {
    reserve(other.size());
    for (const ProcessStepEntry &entry : other) Append(entry.first, entry.second.get());
}

ProcessStepList &ProcessStepList::operator=(const ProcessStepList &other) {
    if (this != &other) {
        // The copy is built completely before the move replaces *this, so an exception while
        // copying leaves *this as it was.
        ProcessStepList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

bool ProcessStepList::Append(int typeId, const CKXProcessImgBase *params) {
    std::unique_ptr<CKXProcessImgBase> step = CreateProcessStep(typeId);
    if (!step) return false;
    // When the parameters cannot be copied, the new step is discarded with `step` and the list is
    // unchanged.
    if (params != nullptr && !SetStepParams(step.get(), params, typeId)) return false;
    emplace_back(typeId, std::move(step));
    return true;
}

// Null entries are skipped and each step's result is dropped.
void ProcessStepList::ScaleToImage(int longSide, int shortSide) {
    for (ProcessStepEntry &entry : *this)
        if (entry.second) entry.second->ScaleToImage(longSide, shortSide);
}

// The method is const, but the steps behind the unique_ptrs can still change their own state while
// they run.
void ProcessStepList::Run(CRawImage &image, const OrientationJudge *judge) const {
    for (const ProcessStepEntry &entry : *this)
        if (entry.second) entry.second->ProcessWithJudge(image, judge);
}

// An entry of the right id whose step is null also yields null, the same answer as no match.
CKXProcessImgBase *ProcessStepList::FindFirst(int typeId) const {
    for (const ProcessStepEntry &entry : *this)
        if (entry.first == typeId) return entry.second.get();
    return nullptr;
}

// The destructor is defined out of line next to the step family.
OrientationJudge::~OrientationJudge() = default;
