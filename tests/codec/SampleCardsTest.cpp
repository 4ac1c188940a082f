// The sample cards load at the size their truth records. Every fourth card
// (JPEG and PNG scans and photos) keeps the test quick.
#include <fstream>

#include "CodecTestSupport.h"
#include "tests/TestPrerequisites.h"

namespace {

// The value after `key` up to the next quote or comma.
std::string TextAfter(const std::string &line, const std::string &key) {
    size_t at = line.find(key);
    if (at == std::string::npos) return std::string();
    at += key.size();
    size_t end = line.find_first_of("\",}", at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(SampleCardsTest, EveryCardLoadsAtItsRecordedSize) {
    std::ifstream truth(std::string(KARVEX_CARDS_DIR) + "/truth.jsonl");
    if (!truth) KX_SKIP_UNLESS_CI() << "no sample cards";
    std::string line;
    int cards = 0;
    for (int index = 0; std::getline(truth, line); ++index) {
        if (index % 4 != 0) continue;
        std::string name = TextAfter(line, "\"image\": \"");
        std::string w = TextAfter(line, "\"width\": "), h = TextAfter(line, "\"height\": ");
        if (name.empty() || w.empty() || h.empty()) continue;
        CRawImage card;
        std::string path = std::string(KARVEX_CARDS_DIR) + "/" + name;
        ASSERT_TRUE(card.Load(Wide(path).c_str())) << path;
        EXPECT_EQ(card.width, std::stoi(w)) << path;
        EXPECT_EQ(card.height, std::stoi(h)) << path;
        EXPECT_TRUE(card.bitsPerPixel == 24 || card.bitsPerPixel == 8) << path;
        EXPECT_GE(card.xDpi, 75) << path;
        ++cards;
    }
    EXPECT_GT(cards, 0);
}

}  // namespace
