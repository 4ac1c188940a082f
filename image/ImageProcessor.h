// Base of the short-lived processors that carry out CRawImage operations.
#pragma once

#include "image/RawImage.h"

class CImageProcessor {
public:
    explicit CImageProcessor(CRawImage &source) : source_(source) {}
    virtual ~CImageProcessor() = default;

    // Result into dst; the source is unchanged unless the operation says so.
    // True on success.
    [[nodiscard]] virtual bool ProcessTo(CRawImage &dst) = 0;
    // Processes into a scratch image and moves it into the source on success,
    // so a failure leaves the source as it was.
    [[nodiscard]] virtual bool ProcessInPlace() {
        CRawImage result;
        const bool ok = ProcessTo(result);
        if (ok) source_.TakePixels(result);
        return ok;
    }

    // dst null or the source itself means in place.
    [[nodiscard]] bool Run(CRawImage *dst) {
        return (dst == nullptr || dst == &source_) ? ProcessInPlace() : ProcessTo(*dst);
    }

protected:
    CRawImage &source_;
};
