// The Latin line reader's network and its model file.
//
// A model file ("KXLR", version 1, little-endian, a CRC-32 over everything
// before it) holds the input height, the class alphabet (class 0 the CTC
// blank, one class meaning "an ideograph here") and a list of layers: 3x3
// convolutions and 2x2 or 2x1 max pools over the line image, one step that
// turns the map into a sequence of columns, then 1-D convolutions over the
// columns ending in one score per class and frame. Weights are 8-bit with a
// scale per output channel. tools/linereader/FORMAT.md describes every field;
// tools/linereader/reference.py is the reference this reader follows.
//
// Loading checks every field and refuses a file with a reason; a loaded
// network is immutable and may be run from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recog/LineNetworkLoops.h"

class CLineNetwork {
public:
    static constexpr uint32_t kVersion = 1;
    // The widest input the network runs, in columns of the resized line
    // (about 250 characters); wider lines are refused so that a hostile
    // line cannot make the work buffers huge.
    static constexpr int kMaxColumns = 8192;

    // Takes a whole model file held in memory. On failure returns false,
    // says why in `reason` and leaves the network empty.
    [[nodiscard]] bool Parse(const uint8_t *bytes, size_t size, std::string &reason);
    // Reads the file at a UTF-8 path and parses it; files above 64 MB are
    // refused unread.
    [[nodiscard]] bool LoadFile(const std::string &path, std::string &reason);
    void Clear();

    bool IsLoaded() const { return !layers_.empty(); }
    int Height() const { return height_; }
    // Input columns per output frame; inputs are padded to a multiple of it.
    int ColumnsPerFrame() const { return multiple_; }
    int ClassCount() const { return static_cast<int>(codePoints_.size()); }
    int IdeographClass() const { return ideograph_; }
    // Code point of a class (0 for the blank and for classes out of range).
    uint32_t CodePoint(int cls) const {
        return cls > 0 && cls < ClassCount() ? codePoints_[cls] : 0;
    }

    // Runs the network on an ink image of Height() rows and `columns`
    // columns (row-major, 0 paper .. 1 ink). Fills `scores` with
    // ClassCount() rows of `frames` scores each ([class][frame]) and returns
    // the number of frames, ceil(columns / ColumnsPerFrame()); 0 (scores
    // empty) when nothing is loaded or `columns` is outside 1..kMaxColumns.
    int Run(const float *ink, int columns, std::vector<float> &scores) const;
    // The same with the given loops (tests and benchmarks compare them).
    int Run(const float *ink, int columns, std::vector<float> &scores,
            const LineNetworkLoops &loops) const;

private:
    enum class LayerKind : uint32_t { kConv2d = 1, kMaxPool = 2, kColumns = 3, kConv1d = 4 };
    struct Layer {
        LayerKind kind;
        int in = 0, out = 0;
        int strideY = 1, strideX = 1;  // conv2d
        int poolY = 1, poolX = 1;      // max pool
        int kernel = 1, dilation = 1;  // conv1d
        bool relu = false, residual = false;
        std::vector<float> weights;  // dequantised, [out][in][taps]
        std::vector<float> bias;
    };

    int height_ = 0;
    int multiple_ = 1;
    int ideograph_ = 0;
    std::vector<uint32_t> codePoints_;
    std::vector<Layer> layers_;
};
