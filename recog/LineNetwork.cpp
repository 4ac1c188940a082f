/*
 * Loads and runs the line reader's network. LoadFile reads the whole file into memory and hands it
 * to Parse, which checks the header, size and checksum, then reads the alphabet and layer records
 * through a PayloadReader that checks every read against the payload's end. While reading, Parse
 * tracks channels and rows so that each layer's shape must follow from the layer before. Weights
 * are stored as signed bytes with a scale per output channel and are widened to floats at load.
 * Run pushes an ink image through the layers in order on thread-local buffers, hands the
 * multiply-adds to the loops' weightedRows, and returns the class scores per frame.
 */
#include "recog/LineNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/FileAccess.h"

namespace {

// The file is the magic, a version and the payload size (32-bit little-endian each), then the
// payload, then a checksum over everything before it.
constexpr char kMagic[4] = {'K', 'X', 'L', 'R'};
constexpr size_t kHeaderBytes = 12;  // magic, version, payload size
constexpr size_t kChecksumBytes = 4;
// LoadFile stops reading past this size; kMaxChannels caps each layer's output channels and
// kMaxLayers the layer count.
constexpr size_t kMaxFileBytes = 64u << 20;
constexpr uint32_t kMaxChannels = 4096;
constexpr uint32_t kMaxLayers = 256;

// Table-driven reflected CRC-32 that starts from and ends with all ones; the 256-entry table is
// built once, on the first call.
uint32_t Crc32(const uint8_t *data, size_t size) {
    static const auto table = [] {
        std::unique_ptr<uint32_t[]> t(new uint32_t[256]);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Little-endian whatever the host's byte order; p must have four readable bytes.
uint32_t ReadU32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads the payload front to back; every read checks that it stays inside.
class PayloadReader {
public:
    // at_ moves forward as left_ counts down; a read that fails consumes nothing, since both
    // change only after every check.
    PayloadReader(const uint8_t *at, size_t size) : at_(at), left_(size) {}

    bool U32(uint32_t &value) {
        if (left_ < 4) return false;
        value = ReadU32(at_);
        at_ += 4;
        left_ -= 4;
        return true;
    }
    template <size_t N>
    bool U32s(uint32_t (&values)[N]) {
        for (uint32_t &v : values)
            if (!U32(v)) return false;
        return true;
    }
    // Scales, biases and 8-bit weights of `out` channels of `perOut` values,
    // then the padding to four bytes. False when the block runs past the end
    // (`reason` then says so) or a scale or bias is not finite.
    bool Weights(uint32_t out, uint32_t perOut, std::vector<float> &weights,
                 std::vector<float> &bias, std::string &reason) {
        // A block is out 32-bit scales, out 32-bit biases, out*perOut signed bytes, then padding
        // to a multiple of four; e.g. out 10 and perOut 27 take 40 + 40 + 270 + 2 = 352 bytes. The
        // sum is computed in 64 bits, so it cannot wrap before the bounds check.
        const uint64_t count = uint64_t(out) * perOut;
        const uint64_t padding = (4 - count % 4) % 4;
        if (uint64_t(out) * 8 + count + padding > left_) {
            reason = "record runs past the end of the payload";
            return false;
        }
        std::vector<float> scale(out);
        bias.assign(out, 0.0f);
        for (uint32_t o = 0; o < out; ++o) {
            const uint32_t s = ReadU32(at_ + 4 * o), b = ReadU32(at_ + 4 * (out + o));
            // memcpy carries the raw bits into the float without breaking aliasing rules.
            std::memcpy(&scale[o], &s, 4);
            std::memcpy(&bias[o], &b, 4);
            if (!std::isfinite(scale[o]) || !std::isfinite(bias[o])) {
                reason = "scale or bias is not a finite number";
                return false;
            }
        }
        const uint8_t *q = at_ + size_t(out) * 8;
        weights.resize(size_t(count));
        for (uint64_t i = 0; i < count; ++i)
            weights[size_t(i)] = float(static_cast<int8_t>(q[i])) * scale[size_t(i / perOut)];
        const size_t used = size_t(uint64_t(out) * 8 + count + padding);
        at_ += used;
        left_ -= used;
        return true;
    }
    bool AtEnd() const { return left_ == 0; }

private:
    const uint8_t *at_;
    size_t left_;
};

}  // namespace

// The unloaded state: Parse and LoadFile start from here, and every refusal comes back here.
void CLineNetwork::Clear() {
    height_ = 0;
    multiple_ = 1;
    ideograph_ = 0;
    codePoints_.clear();
    layers_.clear();
}

bool CLineNetwork::Parse(const uint8_t *bytes, size_t size, std::string &reason) {
    Clear();
    const auto refuse = [&](const std::string &why) {
        reason = why;
        Clear();
        return false;
    };
    // Too short even for the header and the trailing checksum.
    if (bytes == nullptr || size < kHeaderBytes + kChecksumBytes)
        return refuse("file too short (" + std::to_string(size) + " bytes)");
    if (std::memcmp(bytes, kMagic, 4) != 0) return refuse("not a line reader model (bad magic)");
    const uint32_t version = ReadU32(bytes + 4);
    if (version != kVersion)
        return refuse("model version " + std::to_string(version) + ", this reader reads " +
                      std::to_string(kVersion));
    // The declared payload must account for every byte of the file, so truncated or padded files
    // are refused before the checksum is computed.
    const uint64_t payloadBytes = ReadU32(bytes + 8);
    if (uint64_t(size) != kHeaderBytes + payloadBytes + kChecksumBytes)
        return refuse("file is " + std::to_string(size) + " bytes, header says " +
                      std::to_string(kHeaderBytes + payloadBytes + kChecksumBytes) +
                      " (truncated?)");
    // The checksum in the last four bytes covers the header and the payload.
    if (Crc32(bytes, size - kChecksumBytes) != ReadU32(bytes + size - kChecksumBytes))
        return refuse("checksum mismatch (corrupt file)");

    PayloadReader in(bytes + kHeaderBytes, size_t(payloadBytes));
    uint32_t header[4];  // height, multiple, classes, ideograph class
    if (!in.U32s(header)) return refuse("record runs past the end of the payload");
    const uint32_t height = header[0], multiple = header[1], classes = header[2],
                   ideograph = header[3];
    // Class 0 is the blank, so the ideograph class must be one of the others, and at least three
    // classes are needed.
    if (height < 8 || height > 256 || multiple < 1 || multiple > 64 || classes < 3 ||
        classes > 65536 || ideograph == 0 || ideograph >= classes)
        return refuse("bad header values");
    codePoints_.resize(classes);
    for (uint32_t &cp : codePoints_)
        if (!in.U32(cp)) return refuse("record runs past the end of the payload");
    // Code point 0 marks the blank at class 0; every other class needs a code point from 1 to
    // 0x10FFFF.
    if (codePoints_[0] != 0) return refuse("bad alphabet");
    for (size_t i = 1; i < codePoints_.size(); ++i)
        if (codePoints_[i] == 0 || codePoints_[i] > 0x10FFFF) return refuse("bad alphabet");

    uint32_t count = 0;
    if (!in.U32(count)) return refuse("record runs past the end of the payload");
    if (count < 1 || count > kMaxLayers) return refuse("bad layer count " + std::to_string(count));
    // Channels and rows as the layers are read, so that shapes must chain.
    uint32_t channels = 1, rows = height;
    bool columns = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t kind = 0;
        if (!in.U32(kind)) return refuse("record runs past the end of the payload");
        Layer layer;
        layer.kind = static_cast<LayerKind>(kind);
        switch (layer.kind) {
        case LayerKind::kConv2d: {
            uint32_t f[9];  // in, out, kh, kw, stride y, stride x, pad y, pad x, relu
            if (!in.U32s(f)) return refuse("record runs past the end of the payload");
            // Accepts only 3x3 kernels with padding 1 and strides of 1 or 2, only before the
            // column layer, and only with input channels that match the previous layer's output.
            if (columns || f[0] != channels || f[1] == 0 || f[1] > kMaxChannels || f[2] != 3 ||
                f[3] != 3 || (f[4] != 1 && f[4] != 2) || (f[5] != 1 && f[5] != 2) || f[6] != 1 ||
                f[7] != 1 || f[8] > 1)
                return refuse("bad conv2d layer");
            layer.in = int(f[0]);
            layer.out = int(f[1]);
            layer.strideY = int(f[4]);
            layer.strideX = int(f[5]);
            layer.relu = f[8] == 1;
            if (!in.Weights(f[1], f[0] * 9, layer.weights, layer.bias, reason)) return refuse(reason);
            channels = f[1];
            // At kernel 3 and padding 1 the output has (rows - 1) / stride + 1 rows, e.g. 32 rows
            // at stride 2 give 16.
            rows = (rows - 1) / f[4] + 1;
            break;
        }
        case LayerKind::kMaxPool: {
            uint32_t f[2];  // window rows, columns
            if (!in.U32s(f)) return refuse("record runs past the end of the payload");
            // Row pooling must divide the rows exactly, so the column layer sees a known row
            // count; columns need not divide, since Run floors them.
            if (columns || (f[0] != 1 && f[0] != 2) || (f[1] != 1 && f[1] != 2) || rows % f[0] != 0)
                return refuse("bad max pool layer");
            layer.poolY = int(f[0]);
            layer.poolX = int(f[1]);
            rows /= f[0];
            break;
        }
        case LayerKind::kColumns:
            if (columns) return refuse("two column layers");
            columns = true;
            // The column layer folds rows into features, e.g. 64 channels of 4 rows become 256
            // features per frame.
            channels *= rows;
            if (channels > kMaxChannels * 256) return refuse("bad column layer");
            break;
        case LayerKind::kConv1d: {
            uint32_t f[6];  // in, out, kernel, dilation, relu, residual
            if (!in.U32s(f)) return refuse("record runs past the end of the payload");
            // Allowed only after the column layer: kernel 1, 3 or 5 with dilation 1..64; a
            // residual layer needs equal input and output channels so that its input can be added
            // back.
            if (!columns || f[0] != channels || f[1] == 0 || f[1] > kMaxChannels ||
                (f[2] != 1 && f[2] != 3 && f[2] != 5) || f[3] < 1 || f[3] > 64 || f[4] > 1 ||
                f[5] > 1 || (f[5] == 1 && f[0] != f[1]))
                return refuse("bad conv1d layer");
            layer.in = int(f[0]);
            layer.out = int(f[1]);
            layer.kernel = int(f[2]);
            layer.dilation = int(f[3]);
            layer.relu = f[4] == 1;
            layer.residual = f[5] == 1;
            if (!in.Weights(f[1], f[0] * f[2], layer.weights, layer.bias, reason)) return refuse(reason);
            channels = f[1];
            break;
        }
        default:
            return refuse("unknown layer kind " + std::to_string(kind));
        }
        layers_.push_back(std::move(layer));
    }
    // Trailing bytes are refused, so the layer records must fill the payload exactly.
    if (!in.AtEnd()) return refuse("payload has bytes after the last layer");
    // The last layer must give one score per class for every frame.
    if (!columns || channels != classes) return refuse("last layer does not give one score per class");
    // The header fields are stored only after every check has passed.
    height_ = int(height);
    multiple_ = int(multiple);
    ideograph_ = int(ideograph);
    reason.clear();
    return true;
}

bool CLineNetwork::LoadFile(const std::string &path, std::string &reason) {
    Clear();
    // The unique_ptr closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(OpenFileUtf8(path, "rb"), &std::fclose);
    if (!file) {
        reason = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        if (got == 0) break;
        // Refuses once the total would pass kMaxFileBytes, so memory stays bounded before Parse
        // sees anything.
        if (bytes.size() + got > kMaxFileBytes) {
            reason = "file larger than a model can be";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A zero-length fread means either end of file or a read error; ferror tells the two apart.
    if (std::ferror(file.get())) {
        reason = "cannot read " + path;
        return false;
    }
    return Parse(bytes.data(), bytes.size(), reason);
}

int CLineNetwork::Run(const float *ink, int columns, std::vector<float> &scores) const {
    // Uses the loops that BestLineNetworkLoops returns.
    return Run(ink, columns, scores, BestLineNetworkLoops());
}

int CLineNetwork::Run(const float *ink, int columns, std::vector<float> &scores,
                      const LineNetworkLoops &loops) const {
    scores.clear();
    // Returns 0 frames with scores empty for an unloaded network, a null input or a column count
    // out of range.
    if (!IsLoaded() || ink == nullptr || columns < 1 || columns > kMaxColumns) return 0;
    // Frames round the columns up to a multiple of multiple_; e.g. 481 columns at multiple 4 give
    // 121 frames and a map width of 484, the three extra columns left as zero.
    const int frames = (columns + multiple_ - 1) / multiple_;

    // The map as (channels, rows, width); after the column step rows is 1
    // and channels counts the features of a frame.
    int channels = 1, rows = height_, width = frames * multiple_;
    // Work buffers stay with the thread: lines come one after another, and
    // fresh buffers of this size would cost a page fault per 4 KB every line.
    thread_local std::vector<float> map, padded, next;
    thread_local std::vector<const float *> taps;
    // The ink is copied row by row into the wider map, so the columns past `columns` stay zero.
    map.assign(size_t(rows) * width, 0.0f);
    for (int y = 0; y < rows; ++y)
        std::copy(ink + size_t(y) * columns, ink + size_t(y + 1) * columns, map.begin() + size_t(y) * width);
    for (const Layer &layer : layers_) {
        switch (layer.kind) {
        case LayerKind::kConv2d: {
            // A zero-padded copy of the input, so that every tap is a plain
            // row: at stride 1 one plane per channel, whose three column
            // offsets are pointers into it; at stride 2 one plane per channel
            // and column offset, sampled at every second column.
            const int outRows = (rows - 1) / layer.strideY + 1;
            // Output size at kernel 3 and padding 1 is (n - 1) / stride + 1 along each axis.
            const int outWidth = (width - 1) / layer.strideX + 1;
            const int paddedRows = rows + 2;
            const int planes = layer.strideX == 1 ? 1 : 3;
            // At stride 2, plane dx holds input column 2x + dx - 1 for output column x, so output
            // column 0 reads columns -1 (zero), 0 and 1.
            const int planeWidth = layer.strideX == 1 ? width + 2 : outWidth;
            const size_t planeSize = size_t(paddedRows) * planeWidth;
            padded.assign(size_t(channels) * planes * planeSize, 0.0f);
            for (int c = 0; c < channels; ++c)
                for (int y = 0; y < rows; ++y) {
                    const float *src = map.data() + (size_t(c) * rows + y) * width;
                    if (planes == 1) {
                        std::copy(src, src + width, padded.data() + size_t(c) * planeSize +
                                                        size_t(y + 1) * planeWidth + 1);
                        continue;
                    }
                    for (int dx = 0; dx < 3; ++dx) {
                        float *dst = padded.data() + (size_t(c) * 3 + dx) * planeSize + size_t(y + 1) * planeWidth;
                        for (int x = 0; x < outWidth; ++x) {
                            const int sx = x * layer.strideX + dx - 1;
                            if (sx >= 0 && sx < width) dst[x] = src[sx];
                        }
                    }
                }
            next.assign(size_t(layer.out) * outRows * outWidth, 0.0f);
            // For one output row, taps holds channels*9 row pointers ordered channel, dy, dx, the
            // order in which the weights of each output channel are stored.
            taps.resize(size_t(channels) * 9);
            for (int y = 0; y < outRows; ++y) {
                for (int c = 0; c < channels; ++c)
                    for (int dy = 0; dy < 3; ++dy)
                        for (int dx = 0; dx < 3; ++dx) {
                            const size_t row = size_t(y * layer.strideY + dy) * planeWidth;
                            taps[size_t(c) * 9 + dy * 3 + dx] =
                                planes == 1 ? padded.data() + size_t(c) * planeSize + row + dx
                                            : padded.data() + (size_t(c) * 3 + dx) * planeSize + row;
                        }
                // One call computes output row y for every output channel; channel planes in next
                // are outRows*outWidth apart.
                loops.weightedRows(taps.data(), channels * 9, layer.weights.data(), layer.bias.data(),
                                   layer.out, outWidth, layer.relu, next.data() + size_t(y) * outWidth,
                                   size_t(outRows) * outWidth);
            }
            // Swapping keeps both buffers allocated for the next layer and the next line.
            map.swap(next);
            channels = layer.out;
            rows = outRows;
            width = outWidth;
            break;
        }
        case LayerKind::kMaxPool: {
            // Flooring drops a trailing odd column; the rows divide exactly, as Parse checked.
            const int outRows = rows / layer.poolY, outWidth = width / layer.poolX;
            next.assign(size_t(channels) * outRows * outWidth, 0.0f);
            for (int c = 0; c < channels; ++c)
                for (int y = 0; y < outRows; ++y)
                    for (int x = 0; x < outWidth; ++x) {
                        // Starts from the window's first element, so no sentinel value is needed.
                        float best = map[(size_t(c) * rows + y * layer.poolY) * width + x * layer.poolX];
                        for (int dy = 0; dy < layer.poolY; ++dy)
                            for (int dx = 0; dx < layer.poolX; ++dx)
                                best = std::max(best, map[(size_t(c) * rows + y * layer.poolY + dy) * width +
                                                          x * layer.poolX + dx]);
                        next[(size_t(c) * outRows + y) * outWidth + x] = best;
                    }
            map.swap(next);
            rows = outRows;
            width = outWidth;
            break;
        }
        case LayerKind::kColumns:
            // (channels, rows, width) is already (channels * rows, width).
            channels *= rows;
            rows = 1;
            break;
        case LayerKind::kConv1d: {
            // Padding is half the dilated span, so the width stays the same, e.g. kernel 5 at
            // dilation 4 gives a pad of 8.
            const int pad = layer.dilation * (layer.kernel - 1) / 2;
            const int paddedWidth = width + 2 * pad;
            padded.assign(size_t(channels) * paddedWidth, 0.0f);
            for (int c = 0; c < channels; ++c)
                std::copy(map.begin() + size_t(c) * width, map.begin() + size_t(c + 1) * width,
                          padded.begin() + size_t(c) * paddedWidth + pad);
            // Tap j of channel c starts j*dilation columns into that channel's padded row; the
            // weights are ordered channel, then tap.
            taps.resize(size_t(channels) * layer.kernel);
            for (int c = 0; c < channels; ++c)
                for (int j = 0; j < layer.kernel; ++j)
                    taps[size_t(c) * layer.kernel + j] =
                        padded.data() + size_t(c) * paddedWidth + size_t(j) * layer.dilation;
            next.assign(size_t(layer.out) * width, 0.0f);
            loops.weightedRows(taps.data(), channels * layer.kernel, layer.weights.data(),
                               layer.bias.data(), layer.out, width, layer.relu, next.data(), size_t(width));
            // Adds the layer's input back; Parse made in equal out, so both buffers have the same
            // size.
            if (layer.residual)
                for (size_t i = 0; i < next.size(); ++i) next[i] += map[i];
            map.swap(next);
            channels = layer.out;
            break;
        }
        }
    }
    // Only the first min(frames, width) columns of each class are returned, class-major as Decode
    // reads them.
    const int kept = std::min(frames, width);
    scores.resize(size_t(channels) * kept);
    for (int c = 0; c < channels; ++c)
        std::copy(map.begin() + size_t(c) * width, map.begin() + size_t(c) * width + kept,
                  scores.begin() + size_t(c) * kept);
    return kept;
}
