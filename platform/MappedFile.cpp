/*
 * Holds a whole file read-only in memory, mapping it with mmap where Linux headers are present and
 * otherwise reading it into buffer_. Open tries the mapping first and falls back to Read when mmap
 * fails; both begin with Close, so a failed call leaves the object empty. data_ and size_ point at
 * whichever store succeeded, and a non-null mapping_ tells Close to unmap.
 */
#include "platform/MappedFile.h"

#include "platform/FileAccess.h"

#include <cstdio>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define KX_HAVE_MMAP 1
#endif

bool CMappedFile::Open(const std::string &path, size_t maxBytes) {
    Close();
#ifdef KX_HAVE_MMAP
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // A refusal here returns false at once, without trying Read: the file is not regular, is
    // empty, or exceeds maxBytes.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // Populated at once: the caller checks every byte straight away, and one
    // call faulting the pages in costs less than a fault per page.
    void *mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapping != MAP_FAILED) {
        mapping_ = mapping;
        data_ = static_cast<const uint8_t *>(mapping);
        size_ = size;
        return true;
    }
#endif
    return Read(path, maxBytes);
}

bool CMappedFile::Read(const std::string &path, size_t maxBytes) {
    Close();
    std::FILE *f = OpenFileUtf8(path, "rb");  // wide names on Windows
    if (!f) return false;
    bool ok = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && static_cast<unsigned long>(size) <= maxBytes && std::fseek(f, 0, SEEK_SET) == 0) {
            buffer_.resize(static_cast<size_t>(size));
            ok = std::fread(buffer_.data(), 1, buffer_.size(), f) == buffer_.size();
        }
    }
    std::fclose(f);
    if (!ok) {
        Close();
        return false;
    }
    data_ = buffer_.data();
    size_ = buffer_.size();
    return true;
}

void CMappedFile::Close() {
#ifdef KX_HAVE_MMAP
    if (mapping_ != nullptr) ::munmap(mapping_, size_);
#endif
    mapping_ = nullptr;
    data_ = nullptr;
    size_ = 0;
    // Swapping with an empty vector frees the buffer's memory, which clear alone would keep.
    std::vector<uint8_t>().swap(buffer_);
}
