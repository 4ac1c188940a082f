// AlignmentScore: the score, which character goes with which, and the
// matched spans that the address and web analysers read.
#include <gtest/gtest.h>

#include <random>

#include "fields/base/TextAlignment.h"

namespace {

// One pair of texts and the score expected for them.
struct ScoreCase {
    const KXChar *a;
    const KXChar *b;
    int score;
};

// Shared characters in order give 100 each. For example, 江苏省苏州市 and 苏州市吴中区 share 苏州市, giving 300,
// and ababab and bababa share five characters, giving 500. Both overloads are checked, and
// positionInB gets one entry per character of a, even when nothing matches.
TEST(AlignmentScore, HundredPerCharacterOfTheLongestCommonSubsequence) {
    const ScoreCase cases[] = {
        {KX_TEXT(""), KX_TEXT(""), 0},
        {KX_TEXT(""), KX_TEXT("北京市"), 0},
        {KX_TEXT("北京市"), KX_TEXT(""), 0},
        {KX_TEXT("北京市"), KX_TEXT("北京市"), 300},
        {KX_TEXT("北京市"), KX_TEXT("上海市"), 100},
        {KX_TEXT("江苏省苏州市"), KX_TEXT("苏州市吴中区"), 300},
        {KX_TEXT("com"), KX_TEXT("c0m.cn"), 200},
        {KX_TEXT("abc"), KX_TEXT("xyz"), 0},
        {KX_TEXT("ababab"), KX_TEXT("bababa"), 500},
    };
    for (const ScoreCase &c : cases) {
        TextAlignment al;
        EXPECT_EQ(AlignmentScore(c.a, c.b), c.score) << KxToUtf8(c.a) << " / " << KxToUtf8(c.b);
        EXPECT_EQ(AlignmentScore(c.a, c.b, &al), c.score);
        EXPECT_EQ(al.MatchedCount() * 100, c.score);
        EXPECT_EQ(al.positionInB.size(), std::char_traits<KXChar>::length(c.a));
    }
}

TEST(AlignmentScore, PositionsPairEqualCharactersInOrder) {
    // The fixed seed makes all 300 rounds repeat exactly. rng() % 7 picks among the seven
    // characters and never reaches the array's terminator.
    std::mt19937 rng(7);
    const KXChar alphabet[] = KX_TEXT("区市省北京海淀");
    for (int round = 0; round < 300; ++round) {
        KXString a, b;
        for (int i = int(rng() % 12); i > 0; --i) a.push_back(alphabet[rng() % 7]);
        for (int i = int(rng() % 30); i > 0; --i) b.push_back(alphabet[rng() % 7]);
        TextAlignment al;
        const int score = AlignmentScore(a, b, &al);
        ASSERT_EQ(score, AlignmentScore(a, b));  // both table forms agree
        int matched = 0, previous = -1;
        // Every matched character of a pairs with an equal character of b at a strictly later
        // position than the previous match. This makes the pairing one-to-one and
        // order-preserving, and its count gives the score.
        for (size_t i = 0; i < a.size(); ++i) {
            const int j = al.positionInB[i];
            if (j < 0) continue;
            ++matched;
            ASSERT_LT(j, int(b.size()));
            EXPECT_EQ(a[i], b[size_t(j)]);
            EXPECT_GT(j, previous);
            previous = j;
        }
        EXPECT_EQ(matched * 100, score);
    }
}

TEST(AlignmentScore, SpansAreTheFirstAndLastAlignedPositions) {
    TextAlignment al;
    // 海 pairs a2 with b3, 淀 pairs a3 with b4, and 区 pairs a6 with b5. The spans are therefore A
    // 2..6 and B 3..5.
    EXPECT_EQ(AlignmentScore(KX_TEXT("xx海淀yy区"), KX_TEXT("北京市海淀区"), &al), 300);
    EXPECT_EQ(al.firstA, 2);
    EXPECT_EQ(al.lastA, 6);
    EXPECT_EQ(al.firstB, 3);
    EXPECT_EQ(al.lastB, 5);

    // With no match every span is -1. Reusing al shows that the previous spans are overwritten.
    EXPECT_EQ(AlignmentScore(KX_TEXT("abc"), KX_TEXT("xyz"), &al), 0);
    EXPECT_EQ(al.firstA, -1);
    EXPECT_EQ(al.lastA, -1);
    EXPECT_EQ(al.firstB, -1);
    EXPECT_EQ(al.lastB, -1);
}

// A district sharing a character with its province aligns with its own
// words, not across the province: its matched span in the text stays as
// short as the name.
TEST(AlignmentScore, NameTakesTheLatestPlaceThatSpellsIt) {
    TextAlignment al;
    // 江 could pair with position 0 of 江苏省, which would stretch the span to 0..8. It takes position
    // 6, keeping the span 6..8.
    EXPECT_EQ(AlignmentScore(KX_TEXT("江宁区"), KX_TEXT("江苏省南京市江宁区"), &al), 300);
    EXPECT_EQ(al.positionInB[0], 6);
    EXPECT_EQ(al.firstB, 6);
    EXPECT_EQ(al.lastB, 8);

    // The text as the first argument: the district's characters still take
    // the later ones.
    EXPECT_EQ(AlignmentScore(KX_TEXT("广东省东莞市东城街道"), KX_TEXT("东城区"), &al), 200);
    // 东 also occurs at 1 and 3 in the text, but 东城 pairs with positions 6 and 7.
    EXPECT_EQ(al.firstA, 6);
    EXPECT_EQ(al.lastA, 7);
}

TEST(AlignmentScore, UpdateSpansFollowsUnmarkedPositions) {
    TextAlignment al;
    EXPECT_EQ(AlignmentScore(KX_TEXT("北京市海淀区"), KX_TEXT("北京市海淀区"), &al), 600);
    // Clearing the first and last pairs by hand and calling UpdateSpans recomputes the spans from
    // the pairs that remain (1..4). IsMatched is false for an index past the end.
    al.positionInB[5] = -1;
    al.positionInB[0] = -1;
    al.UpdateSpans();
    EXPECT_EQ(al.firstA, 1);
    EXPECT_EQ(al.lastA, 4);
    EXPECT_EQ(al.firstB, 1);
    EXPECT_EQ(al.lastB, 4);
    EXPECT_FALSE(al.IsMatched(5));
    EXPECT_FALSE(al.IsMatched(99));
}

TEST(AlignmentScore, LongTextsBeyondTheStackRows) {
    // 3,000 and 500 copies of one character share 500, giving a score of 50,000. With the short
    // text first, its last unit takes position 2999, the latest in b.
    const KXString a(3000, KX_TEXT('路')), b(500, KX_TEXT('路'));
    TextAlignment al;
    EXPECT_EQ(AlignmentScore(a, b), 50000);
    EXPECT_EQ(AlignmentScore(b, a, &al), 50000);
    EXPECT_EQ(al.lastB, 2999);
}

}  // namespace
