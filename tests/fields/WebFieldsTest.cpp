// E-mail and website analysers on lines built from chosen characters: line
// splitting, label and mark removal, the character and ending repairs, the
// web prefix, and lines no locator could come from.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fields/analysers/FieldBase.h"
#include "fields/analysers/WebFields.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "platform/TextConvert.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

using fieldtest::MakeLineWithCandidates;
using fieldtest::Text;

// The box a character of a printed locator takes, on a base line at y 20:
// letters of x-height 14 high, ascenders and capitals 20, descenders reach
// 6 below; narrow, normal and wide letters; small dots, flat dashes.
PixelRect TypesetBox(KXChar c, int x) {
    int w = 10, top = 6, bottom = 20;
    if (KXString(KX_TEXT("iljtfrI1|!")).find(c) != KXString::npos) w = 5;
    if (KXString(KX_TEXT("mwMW@")).find(c) != KXString::npos) w = 16;
    if (KXString(KX_TEXT("bdfhklt0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/|@")).find(c) != KXString::npos) top = 0;
    if (c == KX_TEXT('i') || c == KX_TEXT('j')) top = 1;
    if (KXString(KX_TEXT("gjpqy")).find(c) != KXString::npos) bottom = 26;
    if (c == KX_TEXT('.') || c == KX_TEXT(',')) {
        w = 3;
        top = 17;
    }
    if (c == KX_TEXT('-')) {
        w = 7;
        top = 11;
        bottom = 13;
    }
    if (c == KX_TEXT('_')) {
        top = 21;
        bottom = 23;
    }
    if (c == KX_TEXT(':')) {
        w = 3;
        top = 8;
    }
    return PixelRect{x, top, x + w, bottom};
}

// A line of locator characters read with some certainty, boxes set as
// printed: every character has four more candidates that are no letters, so
// that its confidence is high and no other reading stands in for it. Spaces
// widen the gap.
LineResult LocatorLine(const std::string &utf8, int gap = 2) {
    LineResult line;
    int x = 0;
    for (KXChar c : Utf8ToUtf16(utf8)) {
        if (c == KX_TEXT(' ')) {
            x += 10;
            continue;
        }
        CharResult r;
        const KXString codes = KXString(1, c) + KX_TEXT("~^`'");
        for (size_t k = 0; k < codes.size(); ++k) {
            r.codes[k] = static_cast<uint16_t>(codes[k]);
            r.distances[k] = static_cast<uint16_t>(1000 + 1000 * k);
        }
        const PixelRect box = TypesetBox(c, x);
        InsertChar(line.recognition, CharCount(line.recognition), box, r, CharChoice{});
        x = box.right + gap;
    }
    line.rect.left = line.recognition.lineRect.left = 100;
    line.rect.top = line.recognition.lineRect.top = 100;
    line.rect.right = line.recognition.lineRect.right = 100 + std::max(x, 1);
    line.rect.bottom = line.recognition.lineRect.bottom = 126;
    return line;
}

// A candidate record of `type` whose two readings are `line`.
FieldRecord Candidate(int type, const LineResult &line) {
    FieldRecord record = fieldtest::TemplateFieldRecords()[static_cast<size_t>(type)];
    record.primaryLine.AssignLayout(line);
    record.secondaryLine.AssignLayout(line);
    const int minChars = record.secondaryLine.recognition.settings->minChars;
    record.secondaryLine.recognition = line.recognition;
    fieldtest::SetMinChars(record.secondaryLine, minChars);
    return record;
}

std::string EmailResult(const std::string &text, FieldVerdict *verdict = nullptr) {
    std::vector<FieldRecord> records{Candidate(kFieldEmail, LocatorLine(text))};
    CEmail email(1);
    const FieldVerdict v = email.PostProcessField(records, 0, 0).verdict;
    if (verdict) *verdict = v;
    return Text(records[0].secondaryLine.recognition);
}

std::string WebsiteResult(const std::string &text, FieldVerdict *verdict = nullptr) {
    std::vector<FieldRecord> records{Candidate(kFieldWebsite, LocatorLine(text))};
    CWebsite website(1);
    const FieldVerdict v = website.PostProcessField(records, 0, 0).verdict;
    if (verdict) *verdict = v;
    return Text(records[0].secondaryLine.recognition);
}

int BestField(const std::string &text) {
    const std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords();
    std::vector<int> scores;
    int best = 0, second = 0;
    if (!ScoreLine(LocatorLine(text), records, scores)) return kFieldNone;
    PickBestTwo(scores, best, second);
    return scores[static_cast<size_t>(best)] >= records[static_cast<size_t>(best)].scoreThreshold ? best
                                                                                                 : kFieldNone;
}

TEST(WebKeywords, LabelsAndShapesPickTheField) {
    const struct {
        const char *line;
        int field;
    } cases[] = {
        {"Email:wang.yuyue@dongfeng.cn", kFieldEmail},
        {"邮箱:abc@xyz.com", kFieldEmail},
        {"hr@lianming.com", kFieldEmail},
        {"www.riverbend.io", kFieldWebsite},
        {"网址:www.dmkj.cn", kFieldWebsite},
        {"http://abc.com.cn", kFieldWebsite},
    };
    for (const auto &c : cases) EXPECT_EQ(BestField(c.line), c.field) << c.line;
}

TEST(SplitEmail, TwoEmailsAtAWideGapBecomeTwoLines) {
    const LineResult line = LocatorLine("liuweide@139.com    info@tianbao.cn");
    LineResult left, right;
    ASSERT_TRUE(SplitEmailLine(line, left, right));
    EXPECT_EQ(Text(left.recognition), "liuweide@139.com");
    EXPECT_EQ(Text(right.recognition), "info@tianbao.cn");
    // The right part starts where it stands on the card.
    EXPECT_GT(right.rect.left, line.rect.left);
    EXPECT_EQ(right.rect.right, line.rect.right);
    EXPECT_LT(CharBox(right.recognition, 0).left, CharBox(line.recognition, 16).left);
}

TEST(SplitEmail, LinesThatHoldOneItemStayWhole) {
    const char *whole[] = {
        "wang.yuyue@dongfeng.cn",           // no wide gap
        "short@a.cn    x",                  // fourteen characters or fewer are never cut
        "liuweide.info    xyz@tianbao.cn",  // no '@' in front of the cut
        "abcdefgh@xyz.com  net",            // a gap too narrow for a cut with one e-mail
    };
    for (const char *text : whole) {
        LineResult left, right;
        EXPECT_FALSE(SplitEmailLine(LocatorLine(text), left, right)) << text;
    }
}

TEST(SplitEmail, SeparatorLateInTheLineCuts) {
    LineResult left, right;
    ASSERT_TRUE(SplitEmailLine(LocatorLine("zhoul@hongcheng.cn;info@hongcheng.cn"), left, right));
    EXPECT_EQ(Text(left.recognition), "zhoul@hongcheng.cn;");
    EXPECT_EQ(Text(right.recognition), "info@hongcheng.cn");
}

TEST(SplitWebsite, SecondWebsiteIsCutOff) {
    LineResult left, right;
    ASSERT_TRUE(SplitWebsiteLine(LocatorLine("www.dajing.net     www.xinyu.cn"), left, right));
    EXPECT_EQ(Text(left.recognition), "www.dajing.net");
    EXPECT_EQ(Text(right.recognition), "www.xinyu.cn");
    // One website with a protocol stays whole.
    EXPECT_FALSE(SplitWebsiteLine(LocatorLine("http://www.weilangxing.cn"), left, right));
}

TEST(WebPrefix, ProtocolAndWwwGroupAreRepaired) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"ww.xinyu.com.cn", "www.xinyu.com.cn"},        // two w and a dot get a third w
        {"http:/www.sbmach.com", "http://www.sbmach.com"},  // a protocol of six characters
        {"https://www.meihai.com", "http://www.meihai.com"},
        {"hffp://www.lianyun.com", "http://www.lianyun.com"},
        {"xwww.dmkj.cn", "www.dmkj.cn"},                // a mark in front of the group
        {"https://lixin.com", "http://lixin.com"},      // protocol without www
        {"wwwdmkj.cn", "www.dmkj.cn"},                  // the dot after the group was lost
        {"apexsystems.com", "apexsystems.com"},         // a bare host stays as read
        {"wwabc.com", "wwabc.com"},                     // a group cut short is not guessed at
        {"ttp://www.abc.com", "http://www.abc.com"},    // a protocol cut short
        {"tp://abc.com", "http://abc.com"},             // ... and without a group
        {"vvw.abc.com", "www.abc.com"},                 // a "w" read as something else
        {"http://wap.abc.com", "http://wap.abc.com"},   // a "wap" group stays
        {"abwwxyz.com", "abwwxyz.com"},                 // the dot too far behind the group
    };
    for (const auto &c : cases) {
        LineResult line = LocatorLine(c.in);
        NormaliseWebPrefix(line.recognition);
        EXPECT_EQ(Text(line.recognition), c.out) << c.in;
    }
}

TEST(Endings, MisreadEndingsAreAlignedKnownOnesKept) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"bjackson@clearwater.corn", "bjackson@clearwater.com"},
        {"wu@jbjt.c0m.cn", "wu@jbjt.com.cn"},
        {"wu@jbjt.com.cu", "wu@jbjt.com.cn"},
        {"wang@dongfeng.cn", "wang@dongfeng.cn"},
        // Endings in use that the lists lack are not bent towards them.
        {"jacobw@apex.sg", "jacobw@apex.sg"},
        {"thomas@sunrisecons.co", "thomas@sunrisecons.co"},
        {"kenneth@sunrise.io", "kenneth@sunrise.io"},
        {"joshua@tidewater.co.uk", "joshua@tidewater.co.uk"},
        // What trails the last locator goes; locators get one space.
        {"hr@lianming.com/:", "hr@lianming.com"},
        {"liyh@lxmach.cn/info@lxmach.cn", "liyh@lxmach.cn info@lxmach.cn"},
    };
    for (const auto &c : cases) {
        LineResult line = LocatorLine(c.in);
        RepairEmailEndings(line.recognition);
        EXPECT_EQ(Text(line.recognition), c.out) << c.in;
    }
    LineResult web = LocatorLine("http://www.weibai.corn/");
    RepairWebsiteEndings(web.recognition);
    EXPECT_EQ(Text(web.recognition), "http://www.weibai.com");
}

TEST(Corrections, DomainWordsAreCorrectedByTheirTables) {
    LineResult mail = LocatorLine("geying@foxmqil.com");
    CorrectByTable(EmailCorrections(), mail.recognition);
    EXPECT_EQ(Text(mail.recognition), "geying@foxmail.com");
    LineResult end = LocatorLine("www.mcdeco.coiii.cn");
    CorrectByTable(WebsiteCorrections(), end.recognition);
    EXPECT_EQ(Text(end.recognition), "www.mcdeco.com.cn");
    // Mail providers have no place in the website table.
    LineResult web = LocatorLine("www.foxmqil.com");
    CorrectByTable(WebsiteCorrections(), web.recognition);
    EXPECT_EQ(Text(web.recognition), "www.foxmqil.com");
}

TEST(EmailField, RepairsEndInLowerCaseAndRejectTextsWithoutEmail) {
    FieldVerdict verdict = FieldVerdict::kDrop;
    EXPECT_EQ(EmailResult("WANG.YUYUE@DONGFENG.CN", &verdict), "wang.yuyue@dongfeng.cn");
    EXPECT_EQ(verdict, FieldVerdict::kKeep);
    EmailResult("wang.yuyue.dongfeng.cn", &verdict);
    EXPECT_EQ(verdict, FieldVerdict::kDrop);  // no '@'
    verdict = FieldVerdict::kKeep;
    EmailResult("k8651244697775@x", &verdict);
    EXPECT_EQ(verdict, FieldVerdict::kDrop);  // no host with an ending
}

TEST(EmailField, QqNumbersTakeDigitsForLookAlikeLetters) {
    // Eight characters before "@qq", seven of them digits.
    EXPECT_EQ(EmailResult("5o883724@qq.com"), "50883724@qq.com");
    // Five of eight: the name is taken as letters.
    EXPECT_EQ(EmailResult("5oab3724@qq.com"), "5oab3724@qq.com");
}

TEST(EmailField, RaisedDotIsDroppedUnlessItIsALetter) {
    for (bool letterCandidate : {false, true}) {
        std::vector<std::string> chars;
        for (const char *c : {"w", "a", "n", "g", ".", "l", "i", "u", "@", "x", "y", "z", ".", "c", "o", "m"})
            chars.push_back(std::string(c) + "~^`'");
        chars[4] = letterCandidate ? ".~x^`" : ".~^`'";
        LineResult line = LocatorLine("wang.liu@xyz.com");
        for (int i = 0; i < CharCount(line.recognition); ++i) {
            CharResult r = CharResultAt(line.recognition, i);
            const KXString codes = Utf8ToUtf16(chars[static_cast<size_t>(i)]);
            for (size_t k = 0; k < codes.size(); ++k) r.codes[k] = static_cast<uint16_t>(codes[k]);
            SetChar(line.recognition, i, CharBox(line.recognition, i), r, CharChoice{});
        }
        // The first dot sits high, level with the tops of the x-height.
        PixelRect dot = CharBox(line.recognition, 4);
        dot.top = 4;
        dot.bottom = letterCandidate ? 12 : 7;
        dot.right = dot.left + (letterCandidate ? 6 : 3);
        SetCharBox(line.recognition, 4, dot);
        std::vector<FieldRecord> records{Candidate(kFieldEmail, line)};
        EXPECT_TRUE(CEmail(1).PostProcessField(records, 0, 0).Kept());
        EXPECT_EQ(Text(records[0].secondaryLine.recognition), letterCandidate ? "wangxliu@xyz.com" : "wangliu@xyz.com");
    }
}

TEST(EmailField, LabelsAndBarsInFrontAreCut) {
    EXPECT_EQ(EmailResult("E.charlotte@vertexfoods.com"), "charlotte@vertexfoods.com");
    EXPECT_EQ(EmailResult("E   nicholasr@auroramedi.com"), "nicholasr@auroramedi.com");
    // A name with a dot in it keeps its first word, also behind a bare "E".
    EXPECT_EQ(EmailResult("ma.boyong@chenjie.com"), "ma.boyong@chenjie.com");
    EXPECT_EQ(EmailResult("E steven.lee@keystonesoft.co"), "steven.lee@keystonesoft.co");
    // What a label leaves in front of the name: its colon, a stop.
    EXPECT_EQ(EmailResult("：wanghy@shengyuan.cn"), "wanghy@shengyuan.cn");
    EXPECT_EQ(EmailResult(".jonathan@highlandsystems.com"), "jonathan@highlandsystems.com");
    // A bar taller than every letter, between label and e-mail.
    LineResult line = LocatorLine("|  bjackson@clearwater.com");
    PixelRect bar = CharBox(line.recognition, 0);
    bar.top = -8;
    bar.bottom = 28;
    bar.right = bar.left + 3;
    SetCharBox(line.recognition, 0, bar);
    std::vector<FieldRecord> records{Candidate(kFieldEmail, line)};
    EXPECT_TRUE(CEmail(1).PostProcessField(records, 0, 0).Kept());
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "bjackson@clearwater.com");
}

// A website printed after the e-mail on the same row and read into its
// host becomes a website record of its own.
TEST(EmailField, WebsiteRunIntoTheHostIsSplitOff) {
    std::vector<FieldRecord> records{Candidate(kFieldEmail, LocatorLine("jacob@apexsystems.comurlapexsystems.com"))};
    FieldCleanup cleanup = CEmail(1).PostProcessField(records, 0, 0);
    EXPECT_TRUE(cleanup.Kept());
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "jacob@apexsystems.com");
    ASSERT_EQ(cleanup.split.size(), 1u);
    EXPECT_EQ(cleanup.split[0].fieldType, kFieldWebsite);
    EXPECT_GE(cleanup.split[0].secondaryLine.rect.left, records[0].secondaryLine.rect.right - 1);
    // A host that merely goes on after ".com" stays; a bare "URL" label goes.
    EXPECT_EQ(EmailResult("info@x.com.cn"), "info@x.com.cn");
    EXPECT_EQ(WebsiteResult("URLapexsystems.com"), "apexsystems.com");
}

TEST(EmailField, OnesInsideWordsAreLetters) {
    EXPECT_EQ(EmailResult("ke11y.ren@baifang.com"), "kelly.ren@baifang.com");
    EXPECT_EQ(EmailResult("tianxuan_210@foxmail.com"), "tianxuan_210@foxmail.com");
}

TEST(WebsiteField, PrefixAndEndingAreRepairedJunkIsRejected) {
    FieldVerdict verdict = FieldVerdict::kDrop;
    EXPECT_EQ(WebsiteResult("ww.xinyu.com.cn", &verdict), "www.xinyu.com.cn");
    EXPECT_EQ(verdict, FieldVerdict::kKeep);
    // The protocol's colon is no label's end; a label's colon is.
    EXPECT_EQ(WebsiteResult("http://www.weilangxing.cn"), "http://www.weilangxing.cn");
    EXPECT_EQ(WebsiteResult("Web:www.weibai.cn"), "www.weibai.cn");
    // What a cut label leaves: its colon, an English label behind it.
    EXPECT_EQ(WebsiteResult("：xingchengroup.cn"), "xingchengroup.cn");
    EXPECT_EQ(WebsiteResult("Web：lrlogi.cn"), "lrlogi.cn");
    for (const char *junk : {"https://", "k8651244697775", "www.lk6", "veb"}) {
        verdict = FieldVerdict::kKeep;
        WebsiteResult(junk, &verdict);
        EXPECT_EQ(verdict, FieldVerdict::kDrop) << junk;
    }
}

TEST(EmailField, LineWithoutAtThatReadsAsWebsiteBecomesWebsite) {
    std::vector<FieldRecord> records{Candidate(kFieldEmail, LocatorLine("www.dmkj..cn"))};
    EXPECT_EQ(CEmail(1).PostProcessField(records, 0, 0).verdict, FieldVerdict::kKeep);
    EXPECT_EQ(records[0].fieldType, kFieldWebsite);
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "www.dmkj.cn");
    // A bare host of one name and a known ending, alone or behind a label.
    for (const auto &[text, host] : {std::pair<const char *, const char *>{"URL apexsystems.com", "apexsystems.com"},
                                     {"sterling.co.uk", "sterling.co.uk"}}) {
        records = {Candidate(kFieldEmail, LocatorLine(text))};
        EXPECT_TRUE(CEmail(1).PostProcessField(records, 0, 0).Kept()) << text;
        EXPECT_EQ(records[0].fieldType, kFieldWebsite) << text;
        EXPECT_EQ(Text(records[0].secondaryLine.recognition), host) << text;
    }
    // More names, or a capital inside the name, are an e-mail that lost its
    // '@' or a label read as letters: nothing is reported.
    for (const char *text : {"chang.jinohengyuantrade.com.cn", "gRjiaguang.net", "Email.wanghy.cn"}) {
        records = {Candidate(kFieldEmail, LocatorLine(text))};
        EXPECT_FALSE(CEmail(1).PostProcessField(records, 0, 0).Kept()) << text;
    }
}

TEST(EmailField, StrokeWithADotAboveIsAnI) {
    // "nanjlng": the 'l' is an 'i' whose dot the reader took into the stroke.
    LineResult line = LocatorLine("market@nanjlng.net");
    CRawImage &ink = line.recognition.binaryLine;
    ASSERT_EQ(ink.Create(line.rect.right - line.rect.left + 4, 30, 1, 300), 1);
    const auto fill = [&](const PixelRect &b, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = b.left; x < b.right; ++x) ink.SetBit(x, y, true);
    };
    for (int i = 0; i < CharCount(line.recognition); ++i) {
        const PixelRect b = CharBox(line.recognition, i);
        fill(b, b.top, b.bottom);
    }
    const PixelRect i = CharBox(line.recognition, 11);  // the l of "nanjlng"
    for (int y = i.top; y < i.top + 6; ++y)
        for (int x = i.left; x < i.right; ++x) ink.SetBit(x, y, y < i.top + 3);
    std::vector<FieldRecord> records{Candidate(kFieldEmail, line)};
    EXPECT_TRUE(CEmail(1).PostProcessField(records, 0, 0).Kept());
    EXPECT_EQ(Text(records[0].secondaryLine.recognition), "market@nanjing.net");
}

TEST(Labels, MarginAfterALabelStopsAtTheText) {
    // "网址" set close to the website: the label margin of 15 pixels would
    // reach into the 'y'.
    FieldRecord record = fieldtest::TemplateFieldRecords()[kFieldWebsite];
    LineResult line = fieldtest::MakeLine("网址ycit.net", 100, 100, 20, 4, 30);
    EXPECT_TRUE(CWebsite(1).StripLabel(record, line));
    EXPECT_EQ(Text(line.recognition), "ycit.net");
}

TEST(WebsitePass, LocatorsWithoutProviderBecomeEmail) {
    std::vector<FieldRecord> records{Candidate(kFieldWebsite, LocatorLine("sales@weibai.cn")),
                                     Candidate(kFieldWebsite, LocatorLine("dongping87@126.com")),
                                     Candidate(kFieldWebsite, LocatorLine("www.weibai.cn"))};
    CWebsite(1).WebsitePass(records);
    EXPECT_EQ(records[0].fieldType, kFieldEmail);
    EXPECT_EQ(records[1].fieldType, kFieldWebsite);  // a mail provider's name
    EXPECT_EQ(records[2].fieldType, kFieldWebsite);
}

// A 1-bit image with a drawn frame (an envelope's outline) at x 10..34.
CRawImage FrameImage(int frameWidth, int height, int border) {
    CRawImage image;
    if (!image.Create(80, 30, 1, 300)) ADD_FAILURE() << "no memory for the image";
    for (int y = 2; y < 2 + height; ++y)
        for (int x = 10; x < 10 + frameWidth; ++x) {
            const bool edge = y < 2 + border || y >= 2 + height - border || x < 10 + border ||
                              x >= 10 + frameWidth - border;
            if (edge) image.SetBit(x, y, 1);
        }
    return image;
}

TEST(MailPictogram, EnvelopeOutlineInFrontIsAPictogram) {
    const CRawImage image = FrameImage(24, 20, 3);
    const PixelRect box{10, 2, 34, 22};
    EXPECT_TRUE(IsMailPictogram(image, box, 10));
    EXPECT_FALSE(IsMailPictogram(image, box, 4));                     // too close to the text
    EXPECT_FALSE(IsMailPictogram(image, PixelRect{10, 2, 14, 22}, 10));  // a stroke
    EXPECT_FALSE(IsMailPictogram(CRawImage(), box, 10));              // no image
}

TEST(BadLines, HostileLocatorTextsAreHarmless) {
    std::string longMail(280, 'a');
    longMail += "@xyz.com";
    std::string spaced;
    for (int i = 0; i < 150; ++i) spaced += "ab ";
    const std::vector<std::string> texts = {
        longMail, spaced, "a@b@c@d@e@f@g.com", "@@@@@@@@", "abcdefghijkl", ".,;:!?/-_.,;:", "www",
        "w", "", "@", ".", "http://", "a@.", "@.com", "wwwwwwwwwwwwwwwwwwww.",
    };
    for (const std::string &t : texts) {
        FieldVerdict verdict = FieldVerdict::kKeep;
        const std::string mail = EmailResult(t, &verdict);
        EXPECT_LE(mail.size(), 2 * t.size() + 8) << t;
        const std::string web = WebsiteResult(t, &verdict);
        EXPECT_LE(web.size(), 2 * t.size() + 16) << t;
        LineResult line = LocatorLine(t), left, right;
        SplitEmailLine(line, left, right);
        SplitWebsiteLine(line, left, right);
        RepairEmailEndings(line.recognition);
        RepairWebsiteEndings(line.recognition);
        NormaliseWebPrefix(line.recognition);
        RepairLocatorText(line.recognition, LocatorForm::kEmail);
    }
    // Ranges the analysers cannot take.
    std::vector<FieldRecord> records{Candidate(kFieldEmail, LocatorLine("a@b.com"))};
    EXPECT_EQ(CEmail(1).PostProcessField(records, 0, 1).verdict, FieldVerdict::kDrop);
    EXPECT_EQ(CWebsite(1).PostProcessField(records, -1, -1).verdict, FieldVerdict::kDrop);
    std::vector<FieldRecord> none;
    CWebsite(1).WebsitePass(none);
}

}  // namespace
