// Writes line reader model files in memory, layer by layer, so that tests
// and fuzz seeds can make small networks whose output they know, and break
// them one field at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class ModelBytes {
public:
    // Writes the header words in order (height, multiple, code point count, ideograph, then each
    // code point) and ends with a layer count of zero that Begin overwrites as layers are added.
    ModelBytes(uint32_t height, uint32_t multiple, const std::vector<uint32_t> &codePoints,
               uint32_t ideograph = 1) {
        U32(height);
        U32(multiple);
        U32(uint32_t(codePoints.size()));
        U32(ideograph);
        for (uint32_t cp : codePoints) U32(cp);
        // Keeps the offset of the layer count word so Begin can patch it in place.
        layerCountAt_ = payload_.size();
        U32(0);
    }

    ModelBytes &Conv2d(uint32_t in, uint32_t out, uint32_t strideY, uint32_t strideX, bool relu,
                       const std::vector<int8_t> &weights, const std::vector<float> &scale,
                       const std::vector<float> &bias) {
        Begin(1);
        // Writes kind 1 with a fixed 3 by 3 kernel; relu is stored as 0 or 1.
        for (uint32_t v : {in, out, 3u, 3u, strideY, strideX, 1u, 1u, uint32_t(relu)}) U32(v);
        Weights(weights, scale, bias);
        return *this;
    }
    ModelBytes &MaxPool(uint32_t kh, uint32_t kw) {
        Begin(2);
        U32(kh);
        U32(kw);
        return *this;
    }
    ModelBytes &Columns() {
        Begin(3);
        return *this;
    }
    ModelBytes &Conv1d(uint32_t in, uint32_t out, uint32_t kernel, uint32_t dilation, bool relu,
                       bool residual, const std::vector<int8_t> &weights,
                       const std::vector<float> &scale, const std::vector<float> &bias) {
        Begin(4);
        // Stores relu and residual as 0 or 1 after kernel and dilation.
        for (uint32_t v : {in, out, kernel, dilation, uint32_t(relu), uint32_t(residual)}) U32(v);
        Weights(weights, scale, bias);
        return *this;
    }
    // Appends a word without counting a layer, so tests can add stray or broken fields.
    ModelBytes &RawU32(uint32_t v) {
        U32(v);
        return *this;
    }

    // The whole file: magic, version, payload size, payload, CRC-32.
    std::vector<uint8_t> File(uint32_t version = 1) const {
        std::vector<uint8_t> file = {'K', 'X', 'L', 'R'};
        Put(file, version);
        Put(file, uint32_t(payload_.size()));
        file.insert(file.end(), payload_.begin(), payload_.end());
        // The checksum covers everything before it: magic, version, size and payload.
        Put(file, Crc32(file.data(), file.size()));
        return file;
    }

    // Recomputes the checksum after a test changed bytes on purpose.
    static void Reseal(std::vector<uint8_t> &file) {
        // Treats the last four bytes as the checksum; a file shorter than that is left unchanged.
        if (file.size() < 4) return;
        const uint32_t crc = Crc32(file.data(), file.size() - 4);
        for (int i = 0; i < 4; ++i) file[file.size() - 4 + i] = uint8_t(crc >> (8 * i));
    }

    static uint32_t Crc32(const uint8_t *data, size_t size) {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 0; i < size; ++i) {
            crc ^= data[i];
            // Bitwise reflected CRC-32 with the standard polynomial, pre- and post-inverted.
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return crc ^ 0xFFFFFFFFu;
    }

private:
    std::vector<uint8_t> payload_;
    size_t layerCountAt_ = 0;
    uint32_t layers_ = 0;

    static void Put(std::vector<uint8_t> &to, uint32_t v) {
        // Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
        for (int i = 0; i < 4; ++i) to.push_back(uint8_t(v >> (8 * i)));
    }
    void U32(uint32_t v) { Put(payload_, v); }
    void F32(float f) {
        uint32_t v;
        // Copies the float's bit pattern unchanged.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Begin(uint32_t kind) {
        ++layers_;
        // Rewrites the count word, so after three layers it reads 03 00 00 00.
        for (int i = 0; i < 4; ++i) payload_[layerCountAt_ + i] = uint8_t(layers_ >> (8 * i));
        U32(kind);
    }
    void Weights(const std::vector<int8_t> &weights, const std::vector<float> &scale,
                 const std::vector<float> &bias) {
        for (float s : scale) F32(s);
        for (float b : bias) F32(b);
        // Pads to a multiple of four, so nine weight bytes get three zero bytes.
        for (int8_t w : weights) payload_.push_back(uint8_t(w));
        while (payload_.size() % 4) payload_.push_back(0);
    }
};
