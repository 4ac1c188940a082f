// Rule matching and scoring of recogniser candidates.
#include <gtest/gtest.h>

#include "recog/CandidateScoring.h"

namespace {

CharResult Result(std::initializer_list<std::pair<char16_t, int>> cands, int w = 20, int h = 20) {
    CharResult r;
    r.box = PixelRect{0, 0, w, h};
    int i = 0;
    for (auto &c : cands) {
        r.codes[i] = c.first;
        r.distances[i] = static_cast<uint16_t>(c.second);
        ++i;
    }
    return r;
}

const std::vector<CandidateRule> kChineseRules = {
    MakeRule(CandidateRule::kIdeograph, 100), MakeRule(CandidateRule::kLatin1, 50),
    MakeRule(CandidateRule::kListedChar, 200, "-"),
    MakeRule(CandidateRule::kListedChar, 100, "mwWM"),
    MakeRule(CandidateRule::kListedChar, 40, "()/:、《》")};

// With a one-rule slice there is nothing to choose between: the list is left as it is and rule 0
// is reported even though '中' is no ASCII letter. matched starts at -2 so that the write is seen.
TEST(ApplyRulesTest, SingleRuleMatchesWithoutTesting) {
    std::vector<CandidateRule> rules = {MakeRule(CandidateRule::kAsciiLetter, 40)};
    CharResult r = Result({{u'中', 100}, {u'国', 200}});
    int matched = -2;
    EXPECT_EQ(ApplyRules(r, rules, 0, 1, matched), 0);
    EXPECT_EQ(matched, 0);
    EXPECT_EQ(r.codes[0], u'中');
}

// The digit rule passes over the two ideographs and accepts '7' in the third slot.
TEST(ApplyRulesTest, LaterCandidateAcceptedMovesToTheFront) {
    std::vector<CandidateRule> rules = {MakeRule(CandidateRule::kDigit, 40),
                                        MakeRule(CandidateRule::kListedChar, 200, "-")};
    CharResult r = Result({{u'中', 100}, {u'国', 200}, {u'7', 300}, {u'8', 400}});
    int matched = -1;
    EXPECT_EQ(ApplyRules(r, rules, 0, 2, matched), 0);
    EXPECT_EQ(matched, 0);
    EXPECT_EQ(r.codes[0], u'7');
    // Only the accepted code moves to the front. The other codes keep their slots.
    EXPECT_EQ(r.codes[1], u'国');  // the rest of the list stays
    // Every slot up to the accepted one takes its distance 300, so the distances stay in rising
    // order (300, 300, 300, 400).
    EXPECT_EQ(r.distances[0], 300);
    EXPECT_EQ(r.distances[1], 300);
    EXPECT_EQ(r.distances[2], 300);
    EXPECT_EQ(r.distances[3], 400);
}

// Only the first three candidates are tried, and only the rules in the slice from the first index
// up to the second.
TEST(ApplyRulesTest, OnlyTheFirstThreeCandidatesAndTheSettingsOwnRules) {
    CharResult r = Result({{u'中', 100}, {u'国', 200}, {u'人', 300}, {u'7', 400}});
    std::vector<CandidateRule> rules = {MakeRule(CandidateRule::kIdeograph, 100),
                                        MakeRule(CandidateRule::kDigit, 40),
                                        MakeRule(CandidateRule::kUpperAscii, 40)};
    int matched = 0;
    // The slice [1, 3) holds the digit and upper-case rules, and none of '中', '国' or '人' fits
    // them. matched is set to -1 on failure.
    EXPECT_NE(ApplyRules(r, rules, 1, 3, matched), 0);  // 7 is fourth: not tried
    EXPECT_EQ(matched, -1);
    // The slice [0, 2) includes the ideograph rule, which takes '中' in place.
    EXPECT_EQ(ApplyRules(r, rules, 0, 2, matched), 0);
    EXPECT_EQ(matched, 0);
    // Out-of-range rule slices are refused, not read.
    EXPECT_NE(ApplyRules(r, rules, 2, 9, matched), 0);
    EXPECT_NE(ApplyRules(r, rules, -1, 2, matched), 0);
}

// When more than one rule accepts the first candidate, the rule whose shape number lies closest to
// the box's shape wins.
TEST(ApplyRulesTest, OfSeveralAcceptingRulesTheShapeClosestCounts) {
    // '-' fits "code up to 255" (aspect 50) and the dash rule (aspect 200).
    CharResult flat = Result({{u'-', 100}, {u'_', 200}}, 40, 10);
    int matched = -1;
    ASSERT_EQ(ApplyRules(flat, kChineseRules, 0, 5, matched), 0);
    EXPECT_EQ(matched, 2);
    // The 8×20 box is narrow. '(' fits both Latin-1 (50) and the punctuation list (40), and the
    // punctuation rule is chosen.
    CharResult narrow = Result({{u'(', 100}, {u'l', 200}}, 8, 20);
    ASSERT_EQ(ApplyRules(narrow, kChineseRules, 0, 5, matched), 0);
    EXPECT_EQ(matched, 4);
}

// Each case gives the score and the code left in front. Where S is the sum of the distances, a
// candidate at distance d scores (S − d) × 100 / S. For example, "second fits" gives (1000 − 300)
// × 100 / 1000 = 70 after '7' is swapped forward. Only the first two candidates are tried here, so
// the '7' in third place of "neither of two fits" scores 0. A zero sum gives 0 rather than a
// division.
TEST(ScoreCandidatesTest, Table) {
    struct Case {
        const char *what;
        CharResult result;
        CandidateRule rule;
        int score;
        char16_t first;
    } cases[] = {
        // S = 100 + 300 + 600 = 1000; c = 90 for the first.
        {"fitting first", Result({{u'中', 100}, {u'国', 300}, {u'人', 600}}),
         MakeRule(CandidateRule::kIdeograph, 100), 90, u'中'},
        {"shape off by 61", Result({{u'中', 100}, {u'国', 300}, {u'人', 600}}, 33, 20),
         MakeRule(CandidateRule::kIdeograph, 100), 81, u'中'},
        {"second fits: swapped", Result({{u'中', 100}, {u'7', 300}, {u'人', 600}}, 8, 20),
         MakeRule(CandidateRule::kDigit, 40), 70, u'7'},
        {"neither of two fits", Result({{u'中', 100}, {u'国', 300}, {u'7', 600}}),
         MakeRule(CandidateRule::kDigit, 40), 0, u'中'},
        {"rejected", Result({{0xFFFF, 100}, {u'7', 300}}), MakeRule(CandidateRule::kDigit, 40), 0,
         0xFFFF},
        {"no candidates", Result({}), MakeRule(CandidateRule::kAnyCode, 100), 0, 0},
        {"zero distances", Result({{u'7', 0}, {u'1', 0}}), MakeRule(CandidateRule::kDigit, 40), 0,
         u'7'},
        {"one-character rule forces", Result({{u'一', 100}, {u'二', 900}}, 40, 8),
         MakeRule(CandidateRule::kListedChar, 200, "-"), 90, u'-'},
        // A small flat box counts as the rule's shape when both are wide.
        {"flat small box", Result({{u'-', 100}, {u'_', 900}}, 60, 4),
         MakeRule(CandidateRule::kListedChar, 200, "-_"), 90, u'-'},
    };
    // Each case is copied first, because ScoreCandidates rewrites the codes.
    for (auto &c : cases) {
        CharResult r = c.result;
        EXPECT_EQ(ScoreCandidates(r, c.rule), c.score) << c.what;
        EXPECT_EQ(r.codes[0], c.first) << c.what;
    }
}

// Confidence is taken against the sum of the leading five distances, 1500. The sixth, 60000, is
// left out of that sum.
TEST(CandidateConfidenceTest, RelativeToLeadingFive) {
    CharResult r = Result({{u'a', 100}, {u'b', 200}, {u'c', 300}, {u'd', 400}, {u'e', 500},
                           {u'f', 60000}});
    EXPECT_EQ(CandidateConfidence(r, 0), 93);  // (1500 - 100) * 100 / 1500
    // (1500 − 500) × 100 / 1500 = 66.
    EXPECT_EQ(CandidateConfidence(r, 4), 66);
    // Index 7 lies past the six filled slots and -1 lies before the first. Both give 0.
    EXPECT_EQ(CandidateConfidence(r, 7), 0);
    EXPECT_EQ(CandidateConfidence(r, -1), 0);
}

}  // namespace
