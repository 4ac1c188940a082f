/*
 * Tests the binary dictionary format against one trained small dictionary. The header must declare
 * its own size, GlyphDictionary::Open and ZYRAX_KernelInit must both refuse each listed
 * corruption, reading must not depend on where the bytes sit in memory, and training must be
 * deterministic. The fixture copies the trained bytes and decodes the header and its computed
 * section layout once. The corruption cases then write through that layout at fixed offsets into
 * named sections.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "TestDictionary.h"
#include "kernel/GlyphCore.h"
#include "kernel/GlyphDictionary.h"
#include "kernel/GlyphDictionaryFormat.h"
#include "tests/TestPrerequisites.h"

using namespace glyph;

namespace {

class DictionaryFile : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = glyphtest::SmallDictionary();
        if (bytes_.empty()) KX_SKIP_UNLESS_CI() << "no test font installed";
        // memcpy rather than a cast reads the header whatever the vector's alignment; the layout
        // computed from it gives the byte offsets that each corruption case writes to.
        std::memcpy(&header_, bytes_.data(), sizeof header_);
        layout_ = ComputeLayout(header_);
    }
    // Recomputes the checksum over the bytes before the layout's checksum offset and stores it
    // there as 8 bytes, so a changed field meets a matching checksum. If the changed header now
    // describes a layout longer than the buffer, the bytes are left as they are, since the
    // checksum slot would lie outside them.
    static void Reseal(std::vector<uint8_t> &bytes) {
        GlyphDictionaryHeader h;
        std::memcpy(&h, bytes.data(), sizeof h);
        const GlyphDictionaryLayout l = ComputeLayout(h);
        if (l.total > bytes.size()) return;
        const uint64_t sum = GlyphChecksum(bytes.data(), size_t(l.checksum));
        std::memcpy(&bytes[l.checksum], &sum, 8);
    }
    // Writes a value's raw bytes in host byte order; the offset must leave room for sizeof(T)
    // bytes in the vector.
    template <typename T>
    static void Put(std::vector<uint8_t> &bytes, uint64_t offset, T value) {
        std::memcpy(&bytes[offset], &value, sizeof value);
    }
    std::vector<uint8_t> bytes_;
    GlyphDictionaryHeader header_{};
    GlyphDictionaryLayout layout_{};
};

}  // namespace

// The trained file must declare exactly its own length, open without error, hold one class per
// requested code, and have at least one prototype per class.
TEST_F(DictionaryFile, TrainedDictionaryIsConsistent) {
    EXPECT_EQ(header_.totalSize, bytes_.size());
    EXPECT_EQ(DeclaredDictionarySize(bytes_.data(), bytes_.size()), bytes_.size());
    std::string error;
    auto dict = GlyphDictionary::Open(bytes_.data(), &error);
    ASSERT_TRUE(dict) << error;
    EXPECT_EQ(dict->ClassCount(), glyphtest::SmallClassList().size());
    EXPECT_GE(dict->PrototypeCount(), dict->ClassCount());
}

// DeclaredDictionarySize must give 0 for null data, for fewer bytes than a header, for a damaged
// first byte, and for a declared total beyond what is held.
TEST_F(DictionaryFile, DeclaredSizeNeedsAWholeHeader) {
    EXPECT_EQ(DeclaredDictionarySize(nullptr, 1000), 0u);
    EXPECT_EQ(DeclaredDictionarySize(bytes_.data(), kDictionaryHeaderSize - 1), 0u);
    std::vector<uint8_t> wrong = bytes_;
    wrong[0] ^= 0xFF;
    EXPECT_EQ(DeclaredDictionarySize(wrong.data(), wrong.size()), 0u);
    // Assigning bytes_ back to wrong restores the copy first, so only the size field differs;
    // 0xFFFFFFF0 is far above the buffer's length.
    Put(wrong = bytes_, offsetof(GlyphDictionaryHeader, totalSize), uint32_t(0xFFFFFFF0u));
    EXPECT_EQ(DeclaredDictionarySize(wrong.data(), wrong.size()), 0u);
}

// Every inconsistency is refused, also when the checksum has been made to
// match, so that no field is trusted on the checksum alone.
TEST_F(DictionaryFile, CorruptionsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *what;
        // False only for the last two cases, where the stored checksum itself must catch the
        // change.
        bool reseal;
        // Each case receives the copied bytes and the layout of the unchanged file, so its section
        // offsets stay valid even when the header change would move them.
        std::function<void(std::vector<uint8_t> &, const GlyphDictionaryLayout &)> corrupt;
    } cases[] = {
        {"magic", true, [](auto &b, auto &) { b[3] = 'x'; }},
        {"version", true, [](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, version), uint32_t(99)); }},
        {"header size", true, [](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, headerSize), uint32_t(32)); }},
        {"feature dims", true, [](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, featureDims), uint32_t(100)); }},
        {"class count", true, [](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, classCount), uint32_t(0x7FFFFFFF)); }},
        {"no classes", true, [](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, classCount), uint32_t(0)); }},
        {"projected dims", true, [](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, projectedDims), uint32_t(0)); }},
        {"coarse dims", true, [](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, coarseDims), uint32_t(4000)); }},
        {"axes", true, [](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, mqdfAxes), uint32_t(1u << 30)); }},
        {"minor variance", true, [](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, minorVariance), 0.0f); }},
        {"scale", true, [nan](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, distanceScale), nan); }},
        {"total size", true, [](auto &b, auto &) { Put(b, offsetof(GlyphDictionaryHeader, totalSize), uint32_t(b.size() - 16)); }},
        {"class code 0", true, [](auto &b, auto &l) { Put(b, l.codes, uint16_t(0)); }},
        {"class code reject", true, [](auto &b, auto &l) { Put(b, l.codes + 2, uint16_t(0xFFFF)); }},
        {"prototype class", true, [](auto &b, auto &l) { Put(b, l.prototypeClasses, uint16_t(60000)); }},
        {"NaN projection", true, [nan](auto &b, auto &l) { Put(b, l.projection + 40, nan); }},
        {"infinite mean", true, [](auto &b, auto &l) { Put(b, l.mean, std::numeric_limits<float>::infinity()); }},
        {"NaN coarse block", true, [nan](auto &b, auto &l) { Put(b, l.coarseBlocks + 8, nan); }},
        {"NaN class mean", true, [nan](auto &b, auto &l) { Put(b, l.records + l.recordSize + 4, nan); }},
        {"infinite axis scale", true,
         [](auto &b, auto &l) { Put(b, l.records + l.recordScales, std::numeric_limits<float>::infinity()); }},
        {"negative axis weight", true, [](auto &b, auto &l) { Put(b, l.records + l.recordWeights, -1.0f); }},
        {"huge axis weight", true, [](auto &b, auto &l) { Put(b, l.records + 2 * l.recordSize + l.recordWeights, 1e9f); }},
        {"negative log term", true, [](auto &b, auto &l) { Put(b, l.records + l.recordLogTerm, -5.0f); }},
        {"flipped model byte", false, [](auto &b, auto &l) { b[l.records + 5] ^= 0x10; }},
        {"flipped checksum", false, [](auto &b, auto &l) { b[l.checksum] ^= 1; }},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> bytes = bytes_;
        c.corrupt(bytes, layout_);
        // Corrupting comes before resealing, so the new checksum covers the changed bytes.
        if (c.reseal) Reseal(bytes);
        std::string error;
        EXPECT_FALSE(GlyphDictionary::Open(bytes.data(), &error)) << c.what;
        // The kernel reads no more than the declared size says is there.
        const uint32_t declared = DeclaredDictionarySize(bytes.data(), bytes.size());
        // Cases whose declared size is 0 or past the buffer are left to Open alone. For the rest,
        // the C entry must refuse too; for example, "total size" declares 16 bytes fewer than are
        // held and still lies inside the buffer.
        if (declared == 0 || declared > bytes.size()) continue;
        alignas(8) uint8_t workspace[ZYRAX_WORKSPACE_SIZE];
        EXPECT_NE(ZYRAX_KernelInit(workspace, sizeof workspace, bytes.data()), 0) << c.what;
        // End is called whether or not init succeeded.
        ZYRAX_KernelEnd(workspace);
    }
}

// Placing the copy at offset 1 of a fresh vector takes it off any alignment above one byte. Both
// workspaces must then give identical ten codes and ten distances for the same crop.
TEST_F(DictionaryFile, MisalignedBytesGiveTheSameReadings) {
    std::vector<uint8_t> shifted(bytes_.size() + 1);
    std::memcpy(shifted.data() + 1, bytes_.data(), bytes_.size());
    alignas(8) uint8_t aligned[ZYRAX_WORKSPACE_SIZE], misaligned[ZYRAX_WORKSPACE_SIZE];
    ASSERT_EQ(ZYRAX_KernelInit(aligned, sizeof aligned, bytes_.data()), 0);
    ASSERT_EQ(ZYRAX_KernelInit(misaligned, sizeof misaligned, shifted.data() + 1), 0);
    glyph::GrayCrop crop;
    ASSERT_TRUE(glyphtest::RenderCrop(u'王', 30, &crop));
    uint16_t c1[10], d1[10], c2[10], d2[10];
    ASSERT_EQ(ZYRAX_Recognize(crop.pixels.data(), crop.height, crop.width, c1, d1, aligned), 0);
    ASSERT_EQ(ZYRAX_Recognize(crop.pixels.data(), crop.height, crop.width, c2, d2, misaligned), 0);
    EXPECT_EQ(0, std::memcmp(c1, c2, sizeof c1));
    EXPECT_EQ(0, std::memcmp(d1, d2, sizeof d1));
    ZYRAX_KernelEnd(aligned);
    ZYRAX_KernelEnd(misaligned);
}

// Training the same seven look-alike classes with three variants twice must give byte-identical
// dictionaries.
TEST(DictionaryTraining, SameFontsGiveTheSameBytes) {
    const std::vector<uint16_t> classes = {'1', '7', 'l', 'I', u'人', u'入', u'八'};
    const std::vector<uint8_t> first = glyphtest::TrainSmall(classes, 3);
    if (first.empty()) KX_SKIP_UNLESS_CI() << "no test font installed";
    EXPECT_EQ(first, glyphtest::TrainSmall(classes, 3));
}
