// Steps that map straight onto one image operation: release, gray
// conversion, median, contrast, resize, save, line scaling, morphology.
#include <algorithm>
#include <cstring>

#include "image/AutoContrast.h"
#include "image/BasicOperations.h"
#include "image/MedianFilter.h"
#include "image/Morphology.h"
#include "image/TrueColorToGray.h"
#include "image/steps/ProcessStep.h"

int CNoProcess::Process(CRawImage &image) {
    image.Release();
    return 0;
}

int CKXTrueColorToGrayEx::Process(CRawImage &image) {
    if (image.IsEmpty() || image.bitsPerPixel != 24) return 0;
    return ColorToGrayInPlace(image, static_cast<GrayMethod>(method));
}

int CKXMedianFilter::Process(CRawImage &image) {
    if (image.IsEmpty() || (image.bitsPerPixel != 8 && image.bitsPerPixel != 24)) return 0;
    const int bytes = image.bitsPerPixel / 8;
    // The filter leaves its outer frame black, so run it on a copy with a
    // one-pixel margin and keep only the inner part.
    CRawImage framed;
    if (!framed.Create(image.width + 2, image.height + 2, image.bitsPerPixel, 300)) return 0;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(framed.rows[y + 1] + bytes, image.rows[y],
                    static_cast<size_t>(image.width) * bytes);
    if (!MedianFilterInPlace(framed)) return 0;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.rows[y], framed.rows[y + 1] + bytes,
                    static_cast<size_t>(image.width) * bytes);
    return 0;
}

int CKXAutoContrast::Process(CRawImage &image) {
    // A flat or 1-bit image has no contrast to stretch and stays as it is.
    if (!image.IsEmpty()) static_cast<void>(AutoContrastInPlace(image));
    return 0;
}

int CKXReSizeImage::Process(CRawImage &image) {
    if (image.IsEmpty() || image.width <= 0 || image.height <= 0 || targetWidth <= 0 ||
        targetHeight <= 0)
        return 0;
    float f = std::max(static_cast<float>(targetWidth) / image.width,
                       static_cast<float>(targetHeight) / image.height);
    f = std::min(f, 10.0f);
    // A size change that fails (no memory) leaves the image as it is.
    if (f > 1.4f) {
        // Only absurd targets ask a large image to grow; refuse what would
        // pass a working size by far.
        const long long k = static_cast<long long>(f);
        if (static_cast<long long>(image.width) * k * image.height * k <= kMaxEnlargedPixels)
            static_cast<void>(EnlargeInPlace(image, f));
    } else if (f < 0.8f) {
        int k = std::max(image.width / targetWidth, image.height / targetHeight);
        if (k > 1) static_cast<void>(ShrinkInPlace(image, k));
    }
    return 0;
}

void CKXSaveImage::SetPath(const KXChar *savePath) {
    std::memset(path, 0, sizeof path);
    if (savePath == nullptr) return;
    size_t n = KxLength(savePath, kPathUnits - 1);
    std::memcpy(path, savePath, n * sizeof(KXChar));
}

int CKXSaveImage::Process(CRawImage &image) {
    // The host's path is used as given; a write that fails (missing folder,
    // no permission) leaves the image and the run untouched.
    if (path[0] != 0 && !image.IsEmpty()) {
        KXChar terminated[kPathUnits + 1] = {0};
        std::memcpy(terminated, path, sizeof path);
        image.Save(terminated, 0);
    }
    return 0;
}

int CScaleRegion::Process(CRawImage &image) {
    if (image.IsEmpty() || image.bitsPerPixel != 8 || image.height <= 0 ||
        image.height > maxHeight || targetHeight <= 0 || targetHeight > 4096)
        return 0;
    const int srcW = image.width, srcH = image.height;
    const long long scaled = static_cast<long long>(srcW) * targetHeight / srcH;
    const int dstW = static_cast<int>(std::min<long long>(scaled, 2LL * srcW - 1));
    if (dstW <= 0) return 0;
    CRawImage out;
    if (!out.Create(dstW, targetHeight, 8, 300)) return 0;
    for (int y = 0; y < targetHeight; ++y) {
        const double sy = static_cast<double>(y) * srcH / targetHeight;
        int y0 = std::min(static_cast<int>(sy), srcH - 1);
        int y1 = std::min(y0 + 1, srcH - 1);
        const double fy = sy - y0;
        for (int x = 0; x < dstW; ++x) {
            const double sx = static_cast<double>(x) * srcW / dstW;
            int x0 = std::min(static_cast<int>(sx), srcW - 1);
            int x1 = std::min(x0 + 1, srcW - 1);
            const double fx = sx - x0;
            const double top = image.rows[y0][x0] * (1 - fx) + image.rows[y0][x1] * fx;
            const double bottom = image.rows[y1][x0] * (1 - fx) + image.rows[y1][x1] * fx;
            const double v = top * (1 - fy) + bottom * fy;
            out.rows[y][x] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
    image.TakePixels(out);
    return 0;
}

int CKXMorphology::Process(CRawImage &image) {
    if (image.IsEmpty() || image.bitsPerPixel != 1 || image.height < minHeight) return 0;
    // On a 1-bit image the operations cannot fail.
    const auto along = static_cast<MorphologyDirection>(direction);
    switch (operation) {
    case 0: static_cast<void>(ErodeInPlace(image, along, size)); break;
    case 1: static_cast<void>(DilateInPlace(image, along, size)); break;
    case 2: static_cast<void>(OpenInPlace(image, along, size)); break;
    case 3: static_cast<void>(CloseInPlace(image, along, size)); break;
    default: break;
    }
    return 0;
}
