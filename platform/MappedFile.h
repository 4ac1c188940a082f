// A whole file held read-only in memory: mapped where the system offers it
// (mmap on Linux), otherwise read into a buffer of our own. Mapping saves the
// copy and lets processes that read the same file share its pages. A file
// mapping on Windows can take the read path's place later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMappedFile {
public:
    CMappedFile() = default;
    ~CMappedFile() { Close(); }
    CMappedFile(const CMappedFile &) = delete;
    CMappedFile &operator=(const CMappedFile &) = delete;

    // Holds the bytes of the regular file at `path`. Refuses empty files and
    // files larger than maxBytes. Returns false and holds nothing on failure.
    bool Open(const std::string &path, size_t maxBytes);
    // Reads the file into memory even where it could be mapped; for tests
    // and for systems where mapping fails.
    bool Read(const std::string &path, size_t maxBytes);
    void Close();

    // Page-aligned when mapped; valid until Close. Never written through:
    // the mapping is read-only and a stray write faults.
    const uint8_t *Data() const { return data_; }
    size_t Size() const { return size_; }
    bool IsMapped() const { return mapping_ != nullptr; }

private:
    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    void *mapping_ = nullptr;
    std::vector<uint8_t> buffer_;
};
