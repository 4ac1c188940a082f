// Every value of every capture source's templates against the reviewed
// listing in golden/. After an intended change, regenerate with
//   karvex templates --source N > tests/templates/golden/sourceN.txt
// and review the diff.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "api/templates/TemplateDump.h"

namespace {

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class GoldenTemplates : public ::testing::TestWithParam<int> {};

TEST_P(GoldenTemplates, MatchReviewedListing) {
    const int source = GetParam();
    const std::string path =
        std::string(KARVEX_SOURCE_DIR) + "/tests/templates/golden/source" + std::to_string(source) + ".txt";
    const std::string expected = ReadFile(path);
    ASSERT_FALSE(expected.empty()) << "missing " << path;
    const std::string actual = DumpTemplates(source);
    if (actual == expected) return;
    std::istringstream a(actual), e(expected);
    std::string la, le;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreE = static_cast<bool>(std::getline(e, le));
        if (!moreA && !moreE) break;
        if (!moreA || !moreE || la != le) {
            FAIL() << path << " line " << line << "\n  expected: " << (moreE ? le : "(end)")
                   << "\n  actual:   " << (moreA ? la : "(end)");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllSources, GoldenTemplates, ::testing::Values(0, 1, 10, 11, 12));

}  // namespace
