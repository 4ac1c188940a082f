/*
 * Checks CMappedFile's two ways of holding a file, Open and Read, against files written into the
 * test temp directory. Read never maps, and both must hold exactly the file's bytes. A refused
 * open must leave nothing held, even after an earlier success. ScratchFile overwrites the named
 * file on each call and returns its path even when the file could not be created.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/MappedFile.h"

namespace {

std::string ScratchFile(const char *name, const std::vector<uint8_t> &bytes) {
    const std::string path = ::testing::TempDir() + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f) {
        // An empty vector writes nothing and leaves a zero-length file.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

}  // namespace

TEST(MappedFile, MappedAndReadBytesAreTheFile) {
    std::vector<uint8_t> bytes(10000);
    // Multiplying by 7, which is coprime to 256, gives a byte pattern that cycles every 256 bytes,
    // so a shifted or cut-short copy would not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
    const std::string path = ScratchFile("mapped-file-whole.bin", bytes);
    CMappedFile mapped, read;
    ASSERT_TRUE(mapped.Open(path, bytes.size()));
    ASSERT_TRUE(read.Read(path, bytes.size()));
    EXPECT_FALSE(read.IsMapped());
    ASSERT_EQ(mapped.Size(), bytes.size());
    ASSERT_EQ(read.Size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), mapped.Data()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.Data()));
    // Opening again replaces what was held; closing lets go of everything.
    ASSERT_TRUE(mapped.Open(ScratchFile("mapped-file-small.bin", {1, 2, 3}), 100));
    EXPECT_EQ(mapped.Size(), 3u);
    EXPECT_EQ(mapped.Data()[2], 3);
    mapped.Close();
    EXPECT_EQ(mapped.Data(), nullptr);
    EXPECT_EQ(mapped.Size(), 0u);
}

TEST(MappedFile, UnusableFilesAreRefusedAndHoldNothing) {
    // 4097 bytes is one over the 4096 cap of the last case.
    const std::string small = ScratchFile("mapped-file-limit.bin", std::vector<uint8_t>(4097, 1));
    const struct {
        const char *what;
        std::string path;
        size_t maxBytes;
    } cases[] = {
        {"missing", ::testing::TempDir() + "no-such-mapped-file.bin", 100},
        {"empty", ScratchFile("mapped-file-empty.bin", {}), 100},
        {"folder", ::testing::TempDir(), size_t(1) << 30},
        {"over the limit", small, 4096},
    };
    for (const auto &c : cases) {
        CMappedFile mapped;
        ASSERT_TRUE(mapped.Open(small, 1 << 20)) << "a usable file first, so that a refusal must drop it";
        // Covers a missing path, an empty file, a directory and a file over the cap, each tried
        // with both Open and Read.
        EXPECT_FALSE(mapped.Open(c.path, c.maxBytes)) << c.what;
        EXPECT_EQ(mapped.Data(), nullptr) << c.what;
        EXPECT_EQ(mapped.Size(), 0u) << c.what;
        EXPECT_FALSE(mapped.Read(c.path, c.maxBytes)) << c.what;
        EXPECT_EQ(mapped.Data(), nullptr) << c.what;
    }
}
