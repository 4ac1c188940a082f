// The field stage and the result records of a run: the address
// continuation walk, what an analyser's cleanup does to the list, the
// lone-field rule, reported types, result reuse.
#include <gtest/gtest.h>

#include <cstring>

#include "api/RecognitionPipeline.h"
#include "api/templates/TemplateBuild.h"
#include "fields/base/LineChars.h"
#include "fields/stage/FieldStage.h"
#include "platform/TextConvert.h"
#include "recog/RecognizerFacade.h"
#include "tests/fields/FieldTestSupport.h"

namespace {

using fieldtest::MakeLine;

TemplateRecord Template(int id = 1) {
    TemplateRecord t;
    BuildTemplateFor(0, id, t);
    return t;
}

// A candidate of `type` on a line at (left, top) reading `text`; both line
// records hold the line, as line assignment leaves them.
FieldRecord Candidate(const TemplateRecord &t, int type, const std::string &text, int left,
                      int top, int charWidth = 20) {
    FieldRecord c = t.fieldRecords[static_cast<size_t>(type)];
    LineResult line = MakeLine(text, left, top, charWidth);
    c.primaryLine.AssignLayout(line);
    c.primaryLine.recognition = line.recognition;
    c.secondaryLine.AssignLayout(line);
    c.secondaryLine.recognition = line.recognition;
    return c;
}

// Field distribution with recognisers that have no dictionaries to load (the
// lines keep what they were made with) and an empty address dictionary.
void Distribute(std::vector<FieldResult> &results, const TemplateRecord &t, const CRawImage &card,
                std::vector<FieldRecord> candidates) {
    CRecognizerFacade recognizers;
    const CAddressDictionary addresses;
    fieldtest::TestLineReader reader(recognizers, card);
    StoreFields(DistributeFields(reader, addresses, std::move(candidates), t.fieldRecords, t.templateId),
                results);
}

CRawImage WhiteCard() {
    CRawImage card;
    if (!card.Create(1000, 600, 8, 300)) ADD_FAILURE() << "no memory for the card";
    for (int y = 0; y < card.height; ++y) std::memset(card.rows[y], 255, card.rowStride);
    return card;
}

struct WalkCase {
    const char *what;
    // Second candidate: type, left, top; its text is 10 characters.
    int type, left, top;
    size_t expectedEnd;
};

TEST(AddressWalk, WhereTheRunEnds) {
    const TemplateRecord t = Template();
    const CRawImage card = WhiteCard();
    CRecognizerFacade recognizers;
    fieldtest::TestLineReader reader(recognizers, card);
    const WalkCase cases[] = {
        {"stacked address line with equal edges joins", kFieldAddress, 100, 135, 1},
        {"stacked too far below ends the walk", kFieldAddress, 100, 200, 0},
        {"a telephone wholly to the right is passed over to the end", kFieldPhone, 400, 100, 1},
        {"overlapping horizontally without stacking ends at once", kFieldPhone, 150, 300, 0},
    };
    for (const WalkCase &c : cases) {
        std::vector<FieldRecord> candidates = {
            Candidate(t, kFieldAddress, "无锡市梁溪区太湖大道", 100, 100, 20),
            Candidate(t, c.type, "0123456789", c.left, c.top, 20)};
        // The first address line is 236 wide: a stacked line of the same
        // characters has the same edges.
        EXPECT_EQ(AddressRunEnd(reader, candidates, 0), c.expectedEnd) << c.what;
    }
    // An address line beside the first on its row, close enough, joins.
    std::vector<FieldRecord> row = {Candidate(t, kFieldAddress, "无锡市", 100, 100, 20),
                                    Candidate(t, kFieldAddress, "梁溪区", 180, 100, 20)};
    EXPECT_EQ(AddressRunEnd(reader, row, 0), 1u);
}

// Records named by their text, for following them through the list.
std::vector<std::string> Texts(const std::vector<FieldRecord> &records) {
    std::vector<std::string> texts;
    for (const FieldRecord &r : records) texts.push_back(fieldtest::Text(r.secondaryLine.recognition));
    return texts;
}

TEST(Cleanup, RemovedDroppedAndSplitRecordsFindTheirPlaces) {
    const TemplateRecord t = Template();
    const auto list = [&] {
        std::vector<FieldRecord> records;
        for (const char *text : {"a", "b", "c", "d"})
            records.push_back(Candidate(t, kFieldPhone, text, 100, 100));
        return records;
    };
    const auto split = [&](std::initializer_list<const char *> texts) {
        std::vector<FieldRecord> records;
        for (const char *text : texts) records.push_back(Candidate(t, kFieldMobile, text, 100, 100));
        return records;
    };
    struct Case {
        const char *what;
        FieldCleanup cleanup;
        std::vector<std::string> after;
        size_t next;
    };
    FieldCleanup keepWithSplit = FieldCleanup::Keep();
    keepWithSplit.split = split({"x", "y"});
    FieldCleanup dropWithSplit = FieldCleanup::Drop();
    dropWithSplit.split = split({"x"});
    FieldCleanup joined = FieldCleanup::Keep();
    joined.removed = {2, 3};
    FieldCleanup droppedRun = FieldCleanup::Drop();
    droppedRun.removed = {3};
    const Case cases[] = {
        {"kept", FieldCleanup::Keep(), {"a", "b", "c", "d"}, 2},
        {"dropped", FieldCleanup::Drop(), {"a", "c", "d"}, 1},
        {"split records follow a kept one", keepWithSplit, {"a", "b", "x", "y", "c", "d"}, 2},
        {"split records take a dropped one's place", dropWithSplit, {"a", "x", "c", "d"}, 1},
        {"joined records go", joined, {"a", "b"}, 2},
        {"a dropped run loses its rejected lines", droppedRun, {"a", "c"}, 1},
    };
    for (const Case &c : cases) {
        std::vector<FieldRecord> records = list();
        EXPECT_EQ(ApplyCleanup(records, 1, c.cleanup), c.next) << c.what;
        EXPECT_EQ(Texts(records), c.after) << c.what;
    }
}

std::vector<FieldResult> EmptyResults(const TemplateRecord &t) {
    std::vector<FieldResult> results(10);
    for (int i = 0; i < 10; ++i) {
        results[static_cast<size_t>(i)].fieldType = i;
        std::memcpy(results[static_cast<size_t>(i)].fieldName, t.fieldRecords[static_cast<size_t>(i)].fieldName,
                    sizeof results[0].fieldName);
    }
    return results;
}

TEST(Distribution, LoneFieldKeepsBoxesButNoText) {
    const TemplateRecord t = Template();
    std::vector<FieldResult> results = EmptyResults(t);
    std::vector<FieldRecord> one = {Candidate(t, kFieldName, "王玉悦", 300, 100)};
    Distribute(results, t, CRawImage(), one);
    EXPECT_TRUE(results[kFieldName].texts.empty());
    ASSERT_EQ(results[kFieldName].rects.size(), 1u);
    EXPECT_EQ(results[kFieldName].charBoxes[0].size(), 3u);

    results = EmptyResults(t);
    std::vector<FieldRecord> two = {Candidate(t, kFieldName, "王玉悦", 300, 100),
                                    Candidate(t, kFieldCompany, "东峰企业管理有限公司", 100, 40)};
    Distribute(results, t, CRawImage(), two);
    ASSERT_EQ(results[kFieldName].texts.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(results[kFieldName].texts[0]), "王玉悦");
    ASSERT_EQ(results[kFieldCompany].texts.size(), 1u);
    // Boxes in card coordinates.
    EXPECT_EQ(results[kFieldName].charBoxes[0][1].left, 300 + 24);
    EXPECT_EQ(results[kFieldName].charBoxes[0][1].top, 100);
}

TEST(Distribution, EnglishTypesReportUnderChineseFieldsAndDepartmentsNot) {
    const TemplateRecord t = Template(3);
    std::vector<FieldResult> results = EmptyResults(t);
    std::vector<FieldRecord> candidates = {
        Candidate(t, kFieldNameEN, "Sophie Richardson", 100, 100),
        Candidate(t, kFieldTitleEN, "Account Executive", 100, 200),
        Candidate(t, kFieldDepartment, "Sales Department", 100, 300)};
    // English lines are read again on the (here blank) card: keep them even
    // when nothing is read, to see where they are stored.
    for (FieldRecord &c : candidates) fieldtest::SetMinChars(c.primaryLine, 0);
    Distribute(results, t, WhiteCard(), candidates);
    EXPECT_EQ(results[kFieldName].rects.size(), 1u);
    EXPECT_EQ(results[kFieldTitle].rects.size(), 1u);
    size_t stored = 0;
    for (const FieldResult &r : results) stored += r.rects.size();
    EXPECT_EQ(stored, 2u);  // the department line is not reported
}

TEST(Distribution, TooShortRunsAreDroppedAndLongTextsCut) {
    const TemplateRecord t = Template();
    std::vector<FieldResult> results = EmptyResults(t);
    FieldRecord shortName = Candidate(t, kFieldName, "王", 300, 100);
    fieldtest::SetMinChars(shortName.primaryLine, 2);
    std::vector<FieldRecord> candidates = {
        shortName, Candidate(t, kFieldCompany, std::string(600, 'x'), 0, 10, 1),
        Candidate(t, kFieldTitle, "总经理", 300, 200)};
    Distribute(results, t, CRawImage(), candidates);
    EXPECT_TRUE(results[kFieldName].texts.empty());
    EXPECT_TRUE(results[kFieldName].rects.empty());
    ASSERT_EQ(results[kFieldCompany].texts.size(), 1u);
    EXPECT_EQ(results[kFieldCompany].texts[0].size(), 499u);
    EXPECT_EQ(results[kFieldCompany].charBoxes[0].size(), 499u);
}

class EngineRuns : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(engine.Init(0, KX_TEXT("/nonexistent-data-dir/")), 0); }
    void TearDown() override { engine.Close(); }
    int Run(int templateId) {
        std::vector<uint8_t> blank(static_cast<size_t>(HostRowStride(301, 8)) * 180, 255);
        return RecognizeHostBuffer(engine, blank.data(), 301, 180, 8, templateId);
    }
    CRecogEngine engine;
};

TEST_F(EngineRuns, SameTemplateReusesRecordsAnotherRebuildsThem) {
    ASSERT_EQ(Run(1), kRunCompleted);
    ASSERT_EQ(engine.results.size(), 10u);
    EXPECT_EQ(engine.lastTemplateId, 1);
    engine.results[0].fieldName[0] = KX_TEXT('X');  // mark the record
    ASSERT_EQ(Run(1), kRunCompleted);
    EXPECT_EQ(engine.results[0].fieldName[0], KX_TEXT('X'));
    ASSERT_EQ(Run(3), kRunCompleted);
    EXPECT_EQ(engine.lastTemplateId, 3);
    EXPECT_EQ(Utf16ToUtf8(engine.results[0].fieldName), "姓名");
}

TEST_F(EngineRuns, RefusedRunsLeaveResultsAlone) {
    ASSERT_EQ(Run(1), kRunCompleted);
    engine.results[2].texts.push_back(KX_TEXT("13800000000"));
    const uint8_t px[64] = {0};
    EXPECT_EQ(Run(7), kRunRefused);     // no such template
    EXPECT_EQ(Run(-1), kRunRefused);
    EXPECT_EQ(RecognizeHostBuffer(engine, nullptr, 4, 4, 8, 1), kRunRefused);
    EXPECT_EQ(RecognizeHostBuffer(engine, px, 0, 4, 8, 1), kRunRefused);
    EXPECT_EQ(RecognizeHostBuffer(engine, px, 4, -4, 8, 1), kRunRefused);
    EXPECT_EQ(RecognizeHostBuffer(engine, px, 4, 4, 16, 1), kRunRefused);
    EXPECT_EQ(RecognizeHostBuffer(engine, px, 4, 4, 1, 1), kRunRefused);
    EXPECT_EQ(RecognizeHostBuffer(engine, px, 1 << 30, 1 << 30, 24, 1), kRunRefused);
    EXPECT_EQ(RecognizeHostBuffer(engine, px, INT32_MAX, 1, 24, 1), kRunRefused);
    // Shapes no card has: too small, or a long thin strip.
    std::vector<uint8_t> strip(static_cast<size_t>(HostRowStride(5000, 8)) * 40, 255);
    EXPECT_EQ(RecognizeHostBuffer(engine, strip.data(), 5000, 40, 8, 1), kRunRefused);
    EXPECT_EQ(RecognizeHostBuffer(engine, strip.data(), 15, 15, 8, 1), kRunRefused);
    ASSERT_EQ(engine.results[2].texts.size(), 1u);
}

TEST(HostBuffers, RowsArePaddedToFourBytes) {
    EXPECT_EQ(HostRowStride(101, 8), 104);
    EXPECT_EQ(HostRowStride(101, 24), 304);
    EXPECT_EQ(HostRowStride(4, 8), 4);
    EXPECT_EQ(HostRowStride(0, 8), -1);
    EXPECT_EQ(HostRowStride(INT32_MAX, 24), -1);
}

// A 101-pixel-wide gray buffer of exactly height x 104 bytes is read without
// touching a byte beyond it (the sanitizer run checks the bound).
TEST(HostBuffers, ExactSizeBufferIsEnough) {
    CRecogEngine engine;
    ASSERT_EQ(engine.Init(0, KX_TEXT("/nonexistent-data-dir/")), 0);
    std::vector<uint8_t> exact(104 * 61, 255);
    EXPECT_EQ(RecognizeHostBuffer(engine, exact.data(), 101, 61, 8, 1), kRunCompleted);
    std::vector<uint8_t> colour(304 * 61, 255);
    EXPECT_EQ(RecognizeHostBuffer(engine, colour.data(), 101, 61, 24, 1), kRunCompleted);
    engine.Close();
}

// A reader whose Latin text of every line is fixed, as the line reader
// would give it.
class FixedLatinReader : public fieldtest::TestLineReader {
public:
    FixedLatinReader(CRecognizerFacade &recognizers, std::string text)
        : TestLineReader(recognizers), text_(std::move(text)) {}
    KXString LatinText(const LineRecognition &) override { return Utf8ToUtf16(text_); }

private:
    std::string text_;
};

TEST(Respacing, WordSpacesComeFromTheLineReader) {
    const TemplateRecord t = Template(3);
    CRecognizerFacade recognizers;
    const struct {
        const char *reader, *record, *expected;
    } cases[] = {
        {"Lee Garden One", "LeeGardenOne", "Lee Garden One"},
        {"Lee Garden One", "Lee GardenOne", "Lee Garden One"},
        // A label the rules cut off the front.
        {"Add: 17 Hysan Avenue", "17HysanAvenue", "17 Hysan Avenue"},
        // Letters the rules changed, or no reading: left as they are.
        {"Lee Garden 0ne", "LeeGardenOne", "LeeGardenOne"},
        {"", "LeeGardenOne", "LeeGardenOne"},
    };
    for (const auto &c : cases) {
        FixedLatinReader reader(recognizers, c.reader);
        FieldRecord record = Candidate(t, kFieldAddress, c.record, 100, 100);
        RespaceFromLineReader(reader, record);
        EXPECT_EQ(fieldtest::Text(record.secondaryLine.recognition), c.expected) << c.record;
    }
}

// Spaces are characters here, as respacing and case normalising leave them.
LineRecognition SpacedLine(const std::string &text) {
    std::vector<std::string> chars;
    for (KXChar c : Utf8ToUtf16(text)) chars.push_back(c == u' ' ? "_" : Utf16ToUtf8(KXString(1, c)));
    LineRecognition line = fieldtest::MakeLineWithCandidates(chars).recognition;
    for (int i = 0; i < CharCount(line); ++i)
        if (FirstCode(line, i) == u'_') SetFirstCode(line, i, u' ');
    return line;
}

TEST(LogoMarks, MarksInFrontOfLatinWordsGo) {
    const struct {
        const char *read, *expected;
    } cases[] = {
        {"|Sales Manager", "Sales Manager"},
        {"O Lighthouse Systems Limited", "Lighthouse Systems Limited"},
        {"Q) Aurora Technologies Inc.", "Aurora Technologies Inc."},
        {"O Brien", "O Brien"},                     // one word after it: a name's part
        {"A Plus Cleaning Co.", "A Plus Cleaning Co."},  // a letter, not a round mark
        {"|", "|"},
    };
    for (const auto &c : cases) {
        LineRecognition line = SpacedLine(c.read);
        DropLogoMarks(line);
        EXPECT_EQ(fieldtest::Text(line), c.expected) << c.read;
    }
}

}  // namespace
