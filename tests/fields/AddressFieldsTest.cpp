// Address analysers: keyword tables, where an address run ends and how its
// lines are joined, the clean-up of the first line, single-character
// repairs, digits re-cut from characters that hide them, the separator at a
// wide gap, the table of misreadings, the dictionary step, and bad runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fields/address/AddressDictionary.h"
#include "fields/analysers/AddressFields.h"
#include "fields/analysers/OtherFields.h"
#include "fields/base/KeywordMatching.h"
#include "fields/base/LineChars.h"
#include "platform/TextConvert.h"
#include "recog/RecognizerFacade.h"
#include "tests/fields/FieldTestSupport.h"
#include "tests/recog/RecogTestSupport.h"

namespace {

using fieldtest::MakeLine;
using fieldtest::MakeLineWithCandidates;
using fieldtest::Text;

// Built once, on the first call, and shared by every test; callers copy a record out of it
// (indexed by field type) and never change the shared vector.
const std::vector<FieldRecord> &Templates() {
    static const std::vector<FieldRecord> records = fieldtest::TemplateFieldRecords(0, 1);
    return records;
}

// Puts the characters and place of `from` into `to`, keeping `to`'s
// recognition settings.
void PutLine(LineResult &to, const LineResult &from) {
    // Only the layout, the line rectangle and the characters are overwritten, so the rest of the
    // template record's recognition settings stay as they were.
    to.AssignLayout(from);
    LineRecognition &rec = to.recognition;
    rec.lineRect.left = from.recognition.lineRect.left;
    rec.lineRect.top = from.recognition.lineRect.top;
    rec.lineRect.right = from.recognition.lineRect.right;
    rec.lineRect.bottom = from.recognition.lineRect.bottom;
    // Clears whatever characters `to` already held before copying, so the result holds exactly the
    // characters of `from`, in the same order.
    EraseChars(rec, 0, CharCount(rec));
    // Copies each character's box, result and choice by index; boxes stay in the line's own frame
    // because lineRect was copied just before.
    for (int i = 0; i < CharCount(from.recognition); ++i)
        InsertChar(rec, i, CharBox(from.recognition, i), CharResultAt(from.recognition, i),
                   CharChoiceAt(from.recognition, i));
}

// A candidate of `type` whose two readings are `line`.
FieldRecord RecordOf(const LineResult &line, int type = kFieldAddress) {
    // `type` must be a valid index into Templates(). Both readings are filled because the
    // analysers may read either line, while the tests read back the secondary one.
    FieldRecord r = Templates()[static_cast<size_t>(type)];
    PutLine(r.primaryLine, line);
    PutLine(r.secondaryLine, line);
    return r;
}

// Takes `top` before `left`, the reverse of MakeLine's (left, top), so successive lines of a run
// are given by their top alone, e.g. Address(text, 135) sits 35 pixels below the default top of
// 100.
FieldRecord Address(const std::string &text, int top = 100, int left = 100) {
    return RecordOf(MakeLine(text, left, top));
}

// Every check of an analyser's output reads the secondary line.
std::string TextOf(const FieldRecord &r) { return Text(r.secondaryLine.recognition); }

// Keeps record order, so a comparison also catches records that were moved, removed or not
// removed.
std::vector<std::string> Texts(const std::vector<FieldRecord> &records) {
    std::vector<std::string> texts;
    for (const FieldRecord &r : records) texts.push_back(TextOf(r));
    return texts;
}

// One character of a line built glyph by glyph: its text, box size and the
// gap before it; boxes stand on a common base line 30 pixels down.
struct Glyph {
    const char *text;
    // The defaults give a box as wide as it is usual and a 4-pixel gap; narrower, lower or
    // wider-spaced glyphs are written as {text, width, height, gap}.
    int width = 20, height = 30, gap = 4;
};

// Boxes are placed left to right from x = 0 in the line's own frame; with the defaults the first
// box spans 0..20 and the second 24..44, both from y 0 to 30.
LineResult GlyphLine(const std::vector<Glyph> &glyphs, int left = 100, int top = 100) {
    LineResult line;
    int x = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph &g = glyphs[i];
        // The gap of the first glyph is ignored, so the first box always starts at the line's left
        // edge.
        if (i > 0) x += g.gap;
        const KXString codes = Utf8ToUtf16(g.text);
        CharResult r;
        // Each UTF-16 unit of the text becomes one candidate, up to kCandidateCount: "宝室" gives 宝
        // first (distance 1000) and 室 second (distance 2000), so later candidates always read as
        // worse.
        for (size_t k = 0; k < codes.size() && k < kCandidateCount; ++k) {
            r.codes[k] = static_cast<uint16_t>(codes[k]);
            r.distances[k] = static_cast<uint16_t>(1000 + 1000 * k);
        }
        // The top is 30 minus the height, so a short glyph such as {".", 15, 5} spans y 25..30 and
        // sits on the base line, like a low mark.
        InsertChar(line.recognition, CharCount(line.recognition), PixelRect{x, 30 - g.height, x + g.width, 30},
                   r, CharChoice{0, 0, 80});
        x += g.width;
    }
    // The record rectangle and the recognition rectangle are kept equal. Character boxes are
    // relative to this origin, which is why JoinedCharactersKeepTheirPlaceOnTheCard adds lineRect
    // to a box.
    line.rect.left = line.recognition.lineRect.left = left;
    line.rect.top = line.recognition.lineRect.top = top;
    // std::max keeps the line at least one pixel wide even when no glyph advances x, as with an
    // empty list or the zero-width boxes in MarkersOnlyAndDegenerateBoxes.
    line.rect.right = line.recognition.lineRect.right = left + std::max(x, 1);
    line.rect.bottom = line.recognition.lineRect.bottom = top + 30;
    return line;
}

// The address clean-up of records[first..last]; the records it removes (lines
// joined into the first, lines that are not Chinese) leave `records`, a
// dropped first record stays for the tests to look at.
FieldVerdict PostProcess(std::vector<FieldRecord> &records, int first, int last,
                         const CAddressDictionary *addresses = nullptr) {
    // A fresh analyser for each call; a null dictionary means the dictionary step has nothing to
    // match against.
    CAddressKX analyser(addresses);
    const FieldCleanup cleanup = analyser.PostProcessField(records, first, last);
    // Walking the list backwards erases higher indices first when the list is ascending, so the
    // indices still to be erased keep pointing at the same records.
    for (auto k = cleanup.removed.rbegin(); k != cleanup.removed.rend(); ++k)
        records.erase(records.begin() + *k);
    return cleanup.verdict;
}

constexpr FieldVerdict kKept = FieldVerdict::kKeep, kDropped = FieldVerdict::kDrop;

// Each case scores one line against every template and checks the score of one field type. For
// example "unit words pass the threshold" must reach at least 6 and stay below 100, while a
// personal name must score exactly 0.
TEST(AddressKeywords, TablesScoreAddressLinesAndNotOthers) {
    struct Case {
        const char *what;
        const char *line;
        int type;         // field whose score is looked at
        int atLeast;      // least score
        int below;        // score must stay below this (0: not checked)
    } cases[] = {
        {"label decides", "地址:北京市海淀区中关村大街27号", kFieldAddress, 100, 0},
        {"misread label decides", "地止北京市海淀区", kFieldAddress, 100, 0},
        {"unit words pass the threshold", "海淀区中关村大街27号", kFieldAddress, 6, 100},
        {"postbox", "北京市100080信箱", kFieldAddress, 8, 0},
        {"digit before 室 is matched as written, not as a digit", "1室", kFieldAddress, 0, 4},
        {"English label decides", "Add: 7573 Commerce Drive", kFieldAddressEN, 100, 0},
        {"English words folded", "12 HARBOUR STREET", kFieldAddressEN, 7, 100},
        {"a tower misread in its middle", "Ocean toXYer", kFieldAddressEN, 7, 100},
        {"a name is no address", "王玉悦", kFieldAddress, 0, 1},
    };
    for (const Case &c : cases) {
        std::vector<int> scores;
        // ScoreLine fills one score per template, in template order, which is what makes indexing
        // by field type valid.
        ScoreLine(CharCodes::FromText(Utf8ToUtf16(c.line)), Templates(), scores);
        ASSERT_EQ(scores.size(), Templates().size());
        EXPECT_GE(scores[static_cast<size_t>(c.type)], c.atLeast) << c.what;
        if (c.below) {
            EXPECT_LT(scores[static_cast<size_t>(c.type)], c.below) << c.what;
        }
    }
    // Fixing the sizes of both keyword tables makes any entry added or removed show up here.
    EXPECT_EQ(Templates()[kFieldAddress].keywords.size(), 32u);
    EXPECT_EQ(Templates()[kFieldAddressEN].keywords.size(), 36u);
}

TEST(AddressKeywords, LabelIsStrippedAndLeavesTheAddress) {
    // The label, its colon and the following space are all removed; only the address text remains.
    std::vector<FieldRecord> run = {Address("地址: 北京市海淀区中关村大街27号")};
    EXPECT_EQ(PostProcess(run, 0, 0), kKept);
    EXPECT_EQ(TextOf(run[0]), "北京市海淀区中关村大街27号");
}

// Where a run of address lines ends, and which lines are joined.
TEST(AddressRun, JoinsLinesAndEndsWhereAnotherAddressBegins) {
    // `verdict` is the one returned for the whole range, and `after` lists the texts of the
    // records that are left, in order.
    struct Case {
        const char *what;
        std::vector<std::string> lines;
        FieldVerdict verdict;
        std::vector<std::string> after;
    } cases[] = {
        {"two lines joined", {"北京市海淀区中关村", "大街27号院3号楼"}, kKept,
         {"北京市海淀区中关村大街27号院3号楼"}},
        {"a long second line opening with a city is another address",
         {"北京市海淀区中关村大街27号院", "上海市浦东新区世纪大道100号"}, kKept,
         {"北京市海淀区中关村大街27号院", "上海市浦东新区世纪大道100号"}},
        {"a short line with a city is joined", {"北京市海淀区中关村大街27号院", "上海市浦东新区"}, kKept,
         {"北京市海淀区中关村大街27号院上海市浦东新区"}},
        {"a bracketed second line never starts an address",
         {"北京市海淀区中关村大街27号院", "(上海市浦东新区世纪大道100号)"}, kKept,
         {"北京市海淀区中关村大街27号院(上海市浦东新区世纪大道100号)"}},
        {"开发区 is no new district", {"江苏省无锡市新吴区太湖大道88号", "无锡经济开发区科技园三期5号"}, kKept,
         {"江苏省无锡市新吴区太湖大道88号无锡经济开发区科技园三期5号"}},
        {"区 between ideographs is a new district",
         {"江苏省无锡市新吴区太湖大道88号", "上海浦东区世纪大道100号甲"}, kKept,
         {"江苏省无锡市新吴区太湖大道88号", "上海浦东区世纪大道100号甲"}},
        {"a unit after a letter twice: the second line is another address",
         {"海淀区中关村大街A座十二层1室", "朝阳区建国路88号B座三层"}, kKept,
         {"海淀区中关村大街A座十二层1室", "朝阳区建国路88号B座三层"}},
        {"one-character first record", {"北", "海淀区中关村大街27号"}, kDropped, {"北", "海淀区中关村大街27号"}},
        {"Latin continuation is dropped", {"海淀区中关村大街27号", "Haidian District"}, kKept,
         {"海淀区中关村大街27号"}},
        {"Latin first record, Latin continuation dropped first", {"Beijing", "Haidian"}, kDropped, {"Beijing"}},
    };
    for (const Case &c : cases) {
        std::vector<FieldRecord> run;
        for (size_t i = 0; i < c.lines.size(); ++i)
            run.push_back(Address(c.lines[i], 100 + 35 * static_cast<int>(i)));
        // The range always covers the whole run, from index 0 to the last index.
        EXPECT_EQ(PostProcess(run, 0, static_cast<int>(run.size()) - 1), c.verdict) << c.what;
        EXPECT_EQ(Texts(run), c.after) << c.what;
    }
}

// Four records enter and three remain: only the third line is joined into the first. The telephone
// record and the unread address keep their places.
TEST(AddressRun, OtherFieldsInsideTheRangeStayApart) {
    // The continuation walk hands over a telephone line that lies to the
    // right of the address, and an address line it has not read.
    std::vector<FieldRecord> run = {Address("北京市海淀区中关村", 100),
                                    RecordOf(MakeLine("010-62345678", 600, 100), kFieldPhone),
                                    Address("大街27号院", 135)};
    // This record gets a layout on its primary line only, so its secondary line holds no
    // characters, as the last check confirms.
    FieldRecord unread = Templates()[kFieldAddress];
    unread.primaryLine.AssignLayout(MakeLine("东城区", 100, 170));
    run.push_back(unread);
    ASSERT_EQ(PostProcess(run, 0, 3), kKept);
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(TextOf(run[0]), "北京市海淀区中关村大街27号院");
    EXPECT_EQ(run[1].fieldType, kFieldPhone);
    EXPECT_EQ(TextOf(run[1]), "010-62345678");
    EXPECT_EQ(run[2].fieldType, kFieldAddress);
    EXPECT_EQ(CharCount(run[2].secondaryLine.recognition), 0);
}

TEST(AddressRun, JoinedCharactersKeepTheirPlaceOnTheCard) {
    // The second line starts 40 pixels lower and 30 further right than the first.
    std::vector<FieldRecord> run = {Address("北京市海淀区", 100, 100), Address("中关村大街", 140, 130)};
    ASSERT_EQ(PostProcess(run, 0, 1), kKept);
    const LineRecognition &rec = run[0].secondaryLine.recognition;
    // The joined line holds the 6 characters of the first line plus the 5 of the second, so index
    // 6 is the first character of the second line.
    ASSERT_EQ(CharCount(rec), 11);
    // The first character of the second line: 30 right of and 40 below the
    // first line's origin, in the first line's frame.
    EXPECT_EQ(rec.lineRect.left + CharBox(rec, 6).left, 130);
    EXPECT_EQ(rec.lineRect.top + CharBox(rec, 6).top, 140);
}

// The start of the first line and the end of the address.
TEST(AddressClean, LabelRemainsSpecksAndLastCharacter) {
    // Glyph sizes carry the meaning here. {":", 4, 10} is tiny, {".", 3, 28} is tall and thin,
    // {".", 15, 5} is flat and low, and {"二", 18, 6} is a flat mark, against 20 by 30 ideographs.
    struct Case {
        const char *what;
        std::vector<Glyph> glyphs;
        const char *expected;
    } cases[] = {
        {"a separator early in the line goes",
         {{"北"}, {"京"}, {";"}, {"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}}, "北京海淀区中关村"},
        {"a tiny separator early goes as well",
         {{":", 4, 10}, {"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}}, "海淀区中关村"},
        {"a trailing dot closes a bracket",
         {{"海"}, {"淀"}, {"区"}, {"("}, {"中"}, {"关"}, {"村"}, {"."}}, "海淀区(中关村)"},
        {"a trailing dot without a bracket goes at the end",
         {{"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}, {"."}}, "海淀区中关村"},
        {"a dot inside goes", {{"海"}, {"淀"}, {"."}, {"区"}, {"中"}, {"关"}, {"村"}}, "海淀区中关村"},
        {"a tall thin dot is a one",
         {{"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}, {"2"}, {".", 3, 28}, {"号"}}, "海淀区中关村21号"},
        {"a flat low dot late in the line is a dash",
         {{"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}, {"2"}, {".", 15, 5}, {"3"}, {"号"}},
         "海淀区中关村2-3号"},
        {"a speck goes, a small comma late in the line stays",
         {{"海"}, {"x", 6, 8}, {"淀"}, {"区"}, {"中"}, {"关"}, {",", 6, 8}, {"村"}}, "海淀区中关,村"},
        {"a flat mark is a dash",
         {{"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}, {"2"}, {"二", 18, 6}, {"3"}, {"号"}},
         "海淀区中关村2-3号"},
        {"a lower-case letter at the end goes", {{"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}, {"a"}},
         "海淀区中关村"},
        {"a capital at the end stays", {{"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}, {"B"}},
         "海淀区中关村B"},
        {"a hash at the end stays", {{"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}, {"#"}},
         "海淀区中关村#"},
        {"a square bracket at the end stays", {{"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}, {"]"}},
         "海淀区中关村]"},
        {"an English label with its colon goes",
         {{"A"}, {"d"}, {"d"}, {"："}, {"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}}, "海淀区中关村"},
        {"the end of a cut \"Address\" goes",
         {{"r"}, {"e"}, {"s"}, {"s"}, {"|"}, {"北"}, {"京"}, {"市"}, {"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}},
         "北京市海淀区中关村"},
        {"a block letter run into the address stays",
         {{"A"}, {"座"}, {"海"}, {"淀"}, {"区"}, {"中"}, {"关"}, {"村"}}, "A座海淀区中关村"},
    };
    for (const Case &c : cases) {
        // Each case is a one-line run, processed over the range 0..0.
        std::vector<FieldRecord> run = {RecordOf(GlyphLine(c.glyphs))};
        EXPECT_EQ(PostProcess(run, 0, 0), kKept) << c.what;
        EXPECT_EQ(TextOf(run[0]), c.expected) << c.what;
    }
}

// FixAddressChars works on one line's recognition alone, without records or analyser. Each case
// checks one repair next to its neighbours, and a near case where the same character stays.
TEST(AddressChars, RepairsByNeighbours) {
    struct Case {
        const char *what;
        const char *line;
        const char *expected;
    } cases[] = {
        {"bracket before 座", "A栋(座", "A栋C座"},
        {"less-than before 座", "中关村<座", "中关村C座"},
        {"eight before 座 after an ideograph", "中关村8座", "中关村B座"},
        {"eight before 座 after a digit stays", "中关村18座", "中关村18座"},
        {"two dashes before 号 are one", "中关村--号", "中关村一号"},
        {"dashes between digits stay apart", "27--号", "27-一号"},
        {"dash between letters", "A一B", "A-B"},
        {"dash before 号", "27-号", "27一号"},
        {"postcode label goes", "中关村邮政编码100080", "中关村100080"},
        {"postcode label, short", "中关村邮编100080", "中关村100080"},
        {"stray 邮 before digits", "中关村邮100080", "中关村100080"},
        {"O between digits", "3O1室", "301室"},
        {"O before 室", "3O室", "30室"},
        {"0 between letters", "A0B", "AOB"},
        {"last O after a digit", "12O", "120"},
        {"l is a one", "大街l号", "大街1号"},
        {"last l closes a bracket", "(12l", "(12)"},
        {"last l after a closed bracket", "(1)2l", "(1)21"},
        {"plus between digits", "1+2", "1+2"},
        {"plus by an ideograph", "二+号", "二十号"},
        {"brackets holding nothing are a zero", "1()2", "102"},
        {"爿七 is 北", "爿七京", "北京"},
        {"丬匕京 is 北京", "丬匕京市", "北京市"},
        {"lone closing bracket is a one", "2)号", "21号"},
        {"S before 楼", "3S楼", "35楼"},
        {"comma before 室", "20,室", "201室"},
        {"N between floor numbers", "5N6层", "5\\6层"},
        {"N with no digit after", "5Na层", "5Na层"},
        {"彳 before a digit", "彳2号", "12号"},
        {"Q and U between digits", "1Q2U3", "10203"},
        {"C near the end of a room number", "12C3室", "1203室"},
        {"C early stays", "C1234567室", "C1234567室"},
        {"回 after 号 at the end", "12号回", "12号"},
        {"Z after 区", "海淀区Z中关村", "海淀区/中关村"},
        {"square bracket inside", "1]2", "112"},
    };
    for (const Case &c : cases) {
        // MakeLine's own layout is used; only the characters' codes matter in these cases.
        LineResult line = MakeLine(c.line);
        FixAddressChars(line.recognition);
        EXPECT_EQ(Text(line.recognition), c.expected) << c.what;
    }
    // The merged dash spans both boxes.
    LineResult dashes = MakeLine("中关村--号");
    FixAddressChars(dashes.recognition);
    // Six characters become five, so index 3 now holds the single character made from the two
    // dashes.
    ASSERT_EQ(CharCount(dashes.recognition), 5);
    EXPECT_EQ(CharBox(dashes.recognition, 3).left, 72);
    EXPECT_EQ(CharBox(dashes.recognition, 3).right, 116);
}

// Ideographs are 20 wide by default. A 19-wide dash reads as 一 and an 8-wide one as '-'. An
// 11-wide dash next to 10-wide letters is nearer the letter width than the ideograph width, so it
// becomes '-'.
TEST(AddressChars, DashesByWidth) {
    struct Case {
        const char *what;
        std::vector<Glyph> glyphs;
        const char *expected;
    } cases[] = {
        {"wide as the ideographs", {{"中"}, {"-", 19, 3}, {"关"}}, "中一关"},
        {"narrow among ideographs", {{"中"}, {"-", 8, 3}, {"关"}}, "中-关"},
        {"nearer the letters", {{"中"}, {"A", 10}, {"一", 11, 3}, {"关"}, {"B", 10}}, "中A-关B"},
        {"no other characters", {{"-", 10, 3}}, "-"},
    };
    for (const Case &c : cases) {
        LineResult line = GlyphLine(c.glyphs);
        FixAddressChars(line.recognition);
        EXPECT_EQ(Text(line.recognition), c.expected) << c.what;
    }
}

// Each case is a line ending in a run of digits and digit-like characters. "12C4S6" shows C turned
// into 0 and S into 8 once the run has enough digits. Lines too short, or with too few digits, are
// left unchanged.
TEST(AddressTail, LettersInAPostcodeAreDigits) {
    struct Case {
        const char *what;
        const char *line;
        const char *expected;
    } cases[] = {
        {"C and S among five digits", "北京市海淀区12C4S6", "北京市海淀区120486"},
        {"bracketed", "北京市海淀区(12C456)", "北京市海淀区(120456)"},
        {"closing bracket without an opening one", "北京市海淀区x12C456)", "北京市海淀区x12C456)"},
        {"six digits already", "北京市海淀区123456", "北京市海淀区123456"},
        {"too few digits", "北京市海淀区中关村1C", "北京市海淀区中关村1C"},
        {"short line", "区12C456", "区12C456"},
        {"a character that cannot be cut is left", "北京市海淀区1234口", "北京市海淀区1234口"},
    };
    CAddressKX analyser;
    for (const Case &c : cases) {
        LineResult line = MakeLine(c.line);
        RepairTailDigits(line.recognition, analyser);
        EXPECT_EQ(Text(line.recognition), c.expected) << c.what;
    }
}

// A gap of 44 pixels between 20-wide glyphs gets a 、 mark, while the default 4 and a gap of 10 do
// not. The low mark {"x", 8, 6} standing in that gap is replaced by the 、.
TEST(AddressSeparator, WideGapBetweenNumbers) {
    struct Case {
        const char *what;
        std::vector<Glyph> glyphs;
        const char *expected;
    } cases[] = {
        {"digits apart", {{"1"}, {"0"}, {"1"}, {"1", 20, 30, 44}, {"0"}, {"2"}, {"室"}}, "101、102室"},
        {"capitals apart", {{"中"}, {"关"}, {"村"}, {"A"}, {"B", 20, 30, 44}, {"座"}}, "中关村A、B座"},
        {"low mark between numbers",
         {{"中"}, {"关"}, {"村"}, {"1"}, {"0"}, {"1"}, {"x", 8, 6}, {"1", 20, 30, 44}, {"0"}, {"室"}},
         "中关村101、10室"},
        {"words apart stay", {{"中"}, {"关"}, {"村"}, {"大", 20, 30, 44}, {"街"}, {"号"}}, "中关村大街号"},
        {"gap before the last character is not looked at", {{"1"}, {"0"}, {"1"}, {"1", 20, 30, 44}}, "1011"},
        {"narrow gaps", {{"1"}, {"0"}, {"1"}, {"1", 20, 30, 10}, {"0"}, {"2"}, {"室"}}, "101102室"},
    };
    for (const Case &c : cases) {
        LineResult line = GlyphLine(c.glyphs);
        MarkSeparatorAtWideGap(line.recognition);
        // MarkSeparatorAtWideGap inserts or replaces one character; the other characters keep
        // their order.
        EXPECT_EQ(Text(line.recognition), c.expected) << c.what;
    }
}

TEST(AddressCorrections, KnownMisreadings) {
    // Fixes the size of the correction table and one field of one entry, so changes to the table
    // show up here.
    ASSERT_EQ(AddressCorrections().size(), 117u);
    EXPECT_EQ(AddressCorrections()[46].twoCandidates, 0);
    // Each string lists one character's candidates, best first, so "太大" is 太 read with 大 as its
    // second choice. The last case depends on matching through a second candidate.
    struct Case {
        const char *what;
        std::vector<std::string> candidates;
        const char *expected;
    } cases[] = {
        {"大原 at the end", {"中", "关", "村", "大", "原"}, "中关村大厦"},
        {"太原 read as such stays", {"山", "西", "省", "太大", "原"}, "山西省太原"},
        {"大原 inside stays (end only)", {"大", "原", "路", "3", "号"}, "大原路3号"},
        {"科技", {"中", "关", "村", "科", "妓", "园"}, "中关村科技园"},
        {"海淀区 at the start is not inside", {"晦", "腚", "区", "中"}, "晦腚区中"},
        {"海淀区 inside", {"北", "京", "市", "晦", "腚", "区", "中"}, "北京市海淀区中"},
        {"through a second candidate", {"北", "京", "市", "晦", "腚", "医区", "中"}, "北京市海淀区中"},
    };
    for (const Case &c : cases) {
        LineResult line = MakeLineWithCandidates(c.candidates);
        CorrectByTable(AddressCorrections(), line.recognition);
        EXPECT_EQ(Text(line.recognition), c.expected) << c.what;
    }
}

TEST(AddressCorrections, AppliedByPostProcessingWithAnEmptyDictionary) {
    // An empty dictionary still lets the correction table run during post-processing.
    const CAddressDictionary empty;
    EXPECT_TRUE(empty.Empty());
    // 科妓 is corrected inside the first line. 大原 becomes 大厦 only because joining the two lines puts
    // it at the end of the address.
    std::vector<FieldRecord> run = {Address("北京市海淀区中关村科妓园2号楼"), Address("大原", 135)};
    EXPECT_EQ(PostProcess(run, 0, 1, &empty), kKept);
    EXPECT_EQ(TextOf(run[0]), "北京市海淀区中关村科技园2号楼大厦");
}

// An "Address.txt" image: byte-order mark, UTF-16LE lines ending in CR LF.
void WriteDictionary(const std::string &path, const std::vector<std::string> &lines) {
    // Written in binary, so the CR LF pairs reach the file as they are and are not translated.
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (const std::string &l : lines) {
        // Every line, including the last, ends in CR LF. Each UTF-16 unit is written low byte
        // first, to match the FF FE byte-order mark.
        for (KXChar c : Utf8ToUtf16(l) + KX_TEXT("\r\n")) {
            bytes.push_back(static_cast<uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A small dictionary read from its file, and a run that misreads a
// district.
TEST(AddressDictionaryStep, JoinedAddressIsAlignedWithTheDivisions) {
    const std::string dir = recogtest::MakeScratchFolder("address-fields");
    // The division list includes 新吴区, which the misread 昊区 in the run below must be matched
    // against.
    WriteDictionary(dir + "Address.txt",
                    {":北京市", "海淀区", "\\中关村街道", "朝阳区", "\\建外街道", ":江苏省", "无锡市",
                     "\\新吴区", "\\梁溪区", "苏州市", "\\吴中区"});
    CAddressDictionary dictionary;
    EXPECT_TRUE(dictionary.ReadFromFolder(Utf8ToUtf16(dir).c_str()));
    // The folder is deleted right after reading, so the correction below relies on what the
    // dictionary holds in memory.
    std::filesystem::remove_all(dir);
    // The district's name is cut by the line break and misread in the
    // second line: it is put right once the lines are one text.
    std::vector<FieldRecord> run = {Address("江苏省无锡市新"), Address("昊区太湖大道88号", 135)};
    EXPECT_EQ(PostProcess(run, 0, 1, &dictionary), kKept);
    EXPECT_EQ(TextOf(run[0]), "江苏省无锡市新吴区太湖大道88号");
}

// Re-cutting with a stand-in classifier that reads narrow ink as '1' and
// square ink as 口: a character box over two bars hides two digits.
class AddressSplitting : public ::testing::Test {
protected:
    // Installs the recognizers from recogtest::UseFakeRecognizers before each test. InkedLine
    // points its lines at them.
    void SetUp() override { recogtest::UseFakeRecognizers(recognizers_); }

    // kTwoBars draws two vertical bars inside a box. kBarAndDash draws a bar and a flat stroke to
    // its right.
    enum Shape { kBlank, kTwoBars, kBarAndDash };
    struct Ink {
        const char *text;
        Shape shape = kBlank;  // ink that reads as nothing cannot be re-cut
        int width = 18;  // narrow enough not to be re-cut
    };
    // A line whose image holds the characters' ink, read again with the
    // stand-in classifier.
    LineResult InkedLine(const std::vector<Ink> &chars) {
        // x advances by width + 4, the same as GlyphLine with a 4-pixel gap, so each ink rectangle
        // falls inside its character's box.
        std::vector<Glyph> glyphs;
        std::vector<PixelRect> ink;
        int x = 0;
        for (const Ink &c : chars) {
            glyphs.push_back({c.text, c.width, 30, 4});
            if (c.shape == kTwoBars) {
                // For a box 20 wide starting at x, the bars span x+3..x+7 and x+13..x+17, each 4
                // wide and from y 5 to 25.
                ink.push_back({x + 3, 5, x + 7, 25});
                ink.push_back({x + c.width - 7, 5, x + c.width - 3, 25});
            } else if (c.shape == kBarAndDash) {
                ink.push_back({x + 3, 5, x + 7, 25});
                // The stroke spans x+12..x+18 and is only 2 pixels high (y 14..16).
                ink.push_back({x + 12, 14, x + c.width - 2, 16});
            }
            x += c.width + 4;
        }
        LineResult line = GlyphLine(glyphs);
        // The line gets its recognition setup, then an image of the ink that is x pixels wide
        // (trailing gap included) and 30 high.
        recogtest::SetUpTestLine(line.recognition, 1, {MakeRule(CandidateRule::kAnyCode, 60)});
        line.recognition.grayLine = recogtest::DrawBoxes(std::max(x, 1), 30, ink);
        // The line keeps a pointer to the fixture's member, so it must not outlive the test.
        line.recognition.recognizers = &recognizers_;
        return line;
    }
    // An address record read as `line`, with its settings and image.
    static FieldRecord Inked(const LineResult &line) {
        FieldRecord r = Templates()[kFieldAddress];
        r.primaryLine = line;
        r.secondaryLine = line;
        return r;
    }
    CRecognizerFacade recognizers_;
};

TEST_F(AddressSplitting, TwoDigitsBeforeAUnitAreRecut) {
    // 口 over two bars stands just before the unit 室. Both pieces read as '1', giving "11".
    FieldRecord r = Inked(InkedLine({{"中"}, {"关"}, {"村"}, {"口", kTwoBars, 20}, {"室"}}));
    std::vector<FieldRecord> run = {r};
    CAddressKX analyser;
    // The second argument lists the indices of the run's records that are looked at.
    SplitBeforeUnits(run, {0}, analyser);
    EXPECT_EQ(TextOf(run[0]), "中关村11室");
}

TEST_F(AddressSplitting, FirstCharacterIsNeverRecut) {
    // 口 stands before 室 here too, but at index 0, and the test expects it left as it is.
    std::vector<FieldRecord> run = {Inked(InkedLine({{"口", kTwoBars, 20}, {"室"}, {"中"}}))};
    CAddressKX analyser;
    SplitBeforeUnits(run, {0}, analyser);
    EXPECT_EQ(TextOf(run[0]), "口室中");
}

TEST_F(AddressSplitting, EndOfTheAddressIsAlsoABoundary) {
    // The last character of the run's last line, though no unit, is looked
    // at itself; in the first line a hidden pair before a unit is cut too.
    std::vector<FieldRecord> run = {
        Inked(InkedLine({{"中"}, {"关"}, {"口", kTwoBars, 20}, {"号"}})),
        Inked(InkedLine({{"大"}, {"街"}, {"口", kTwoBars, 20}}))};
    CAddressKX analyser;
    SplitBeforeUnits(run, {0, 1}, analyser);
    EXPECT_EQ(TextOf(run[0]), "中关11号");
    EXPECT_EQ(TextOf(run[1]), "大街11");
}

TEST_F(AddressSplitting, UnitAmongLaterCandidatesAfterALetter) {
    // 宝 read for 室 after a digit becomes 室; a digit read with 之 second
    // stays a digit.
    LineResult line = InkedLine({{"中"}, {"关"}, {"5"}, {"宝室"}, {"2"}, {"2之"}, {"0"}, {"3"}});
    std::vector<FieldRecord> run = {Inked(line)};
    CAddressKX analyser;
    SplitBeforeUnits(run, {0}, analyser);
    EXPECT_EQ(TextOf(run[0]), "中关5室2203");
}

TEST_F(AddressSplitting, WellReadCharacterIsNotCut) {
    // The same ink, once read with more confidence than its halves: kept.
    for (int own : {80, 99}) {
        LineResult line = InkedLine({{"中"}, {"关"}, {"村"}, {"口", kTwoBars, 20}, {"室"}});
        CharChoice choice = CharChoiceAt(line.recognition, 3);
        choice.score = own;
        // SetChar keeps the box and result and changes only the choice of character 3.
        SetChar(line.recognition, 3, CharBox(line.recognition, 3), CharResultAt(line.recognition, 3), choice);
        std::vector<FieldRecord> run = {Inked(line)};
        CAddressKX analyser;
        SplitBeforeUnits(run, {0}, analyser);
        EXPECT_EQ(TextOf(run[0]), own == 80 ? "中关村11室" : "中关村口室") << own;
    }
}

TEST_F(AddressSplitting, TailDigitsCompletedFromAHiddenPair) {
    CAddressKX analyser;
    // Four digits plus a box hiding two bars make the six digits "123411".
    LineResult line = InkedLine({{"北"}, {"京"}, {"市"}, {"中"}, {"关"}, {"1"}, {"2"}, {"3"}, {"4"},
                                 {"口", kTwoBars, 20}});
    RepairTailDigits(line.recognition, analyser);
    EXPECT_EQ(Text(line.recognition), "北京市中关123411");
    // A cut whose second piece reads as a letter other than C O Q U I l
    // leaves the line as it was; so does a cut that is not accepted.
    for (Shape shape : {kBarAndDash, kBlank}) {
        LineResult other = InkedLine({{"北"}, {"京"}, {"市"}, {"中"}, {"关"}, {"1"}, {"2"}, {"3"},
                                      {"4"}, {"口", shape, 20}});
        RepairTailDigits(other.recognition, analyser);
        // The Shape value is printed as its number when the check fails.
        EXPECT_EQ(Text(other.recognition), "北京市中关1234口") << shape;
    }
}

TEST_F(AddressSplitting, FlatPieceReadsAsDash) {
    // One 18-wide ideograph, narrower than the default 20.
    LineResult line = InkedLine({{"中"}});
    LineRecognition &rec = line.recognition;
    // The new piece copies character 0's result, with only its first code changed to 口.
    CharResult r = CharResultAt(rec, 0);
    r.codes[0] = KX_TEXT('口');
    // A 20-wide, 6-high box, flat like a dash, placed at x 30..50 in the line's frame.
    InsertChar(rec, 1, PixelRect{30, 20, 50, 26}, r, CharChoice{0, 0, 40});
    CAddressKX analyser;
    EXPECT_EQ(analyser.CharConfidence(rec, 1), 90);
    EXPECT_EQ(FirstCode(rec, 1), KX_TEXT('口'));  // reading it changes nothing
    AcceptAddressPiece(rec, 1);
    EXPECT_EQ(analyser.CharConfidence(rec, 1), 90);
    EXPECT_EQ(FirstCode(rec, 1), KX_TEXT('-'));
    // A narrow ideograph counts only as a unit character.
    EXPECT_EQ(analyser.CharConfidence(rec, 0), 0);
    SetFirstCode(rec, 0, KX_TEXT('室'));
    EXPECT_EQ(analyser.CharConfidence(rec, 0), 80);
    // Index 7 is past the two characters in the line, and the expected confidence there is 0.
    EXPECT_EQ(analyser.CharConfidence(rec, 7), 0);
}

TEST(AddressBadInput, RangesAndEmptyRecords) {
    // Each bad range is tried on a fresh copy of the same two lines. The expected result is a drop
    // with both texts unchanged.
    std::vector<FieldRecord> two = {Address("北京市海淀区"), Address("中关村大街", 135)};
    struct Case {
        const char *what;
        int first, last;
    } ranges[] = {{"negative first", -1, 0}, {"first past the end", 2, 2}, {"last before first", 1, 0},
                  {"last past the end", 0, 5}};
    for (const Case &c : ranges) {
        std::vector<FieldRecord> run = two;
        EXPECT_EQ(PostProcess(run, c.first, c.last), kDropped) << c.what;
        EXPECT_EQ(Texts(run), Texts(two)) << c.what;
    }
    std::vector<FieldRecord> none;
    EXPECT_EQ(PostProcess(none, 0, 0), kDropped);

    // Records that lost every character: a first one asks to go, a later
    // one is no part of the address.
    FieldRecord empty = Templates()[kFieldAddress];
    empty.secondaryLine.AssignLayout(MakeLine("东城区", 100, 135));
    std::vector<FieldRecord> run = {empty, Address("中关村大街", 170)};
    // With the empty record first the whole range is dropped. Placed between two lines, it is
    // passed over and the third line is joined into the first.
    EXPECT_EQ(PostProcess(run, 0, 1), kDropped);
    run = {Address("北京市海淀区"), empty, Address("中关村大街", 170)};
    EXPECT_EQ(PostProcess(run, 0, 2), kKept);
    EXPECT_EQ(Texts(run), (std::vector<std::string>{"北京市海淀区中关村大街", ""}));
}

TEST(AddressBadInput, MarkersOnlyAndDegenerateBoxes) {
    // Lines made only of separators, dots, dashes or empty brackets have nothing left once
    // cleaned, so each is dropped.
    for (const char *text : {":::::::", ";;;;", ".......", "--------", "()()()"}) {
        std::vector<FieldRecord> run = {Address(text)};
        EXPECT_EQ(PostProcess(run, 0, 0), kDropped) << text;
    }
    // Boxes without width or height.
    std::vector<Glyph> flat;
    // Width, height and gap are all 0, so every box collapses to the point (0, 30).
    for (const char *c : {"北", "京", ".", "市", ":", "口", "1", "2", "3", "4", "5", "室"}) flat.push_back({c, 0, 0, 0});
    // Both lines hold a unit after a digit: the second is another address,
    // and the first, all specks, is no address.
    std::vector<FieldRecord> run = {RecordOf(GlyphLine(flat)), RecordOf(GlyphLine(flat))};
    EXPECT_EQ(PostProcess(run, 0, 1), kDropped);
    // Nothing is removed, because the second line counts as another address and is not joined.
    EXPECT_EQ(run.size(), 2u);
    CAddressKX analyser;
    // The single-line steps run on the same degenerate boxes; the last check expects confidence 0
    // for the first character.
    LineResult line = GlyphLine(flat);
    RepairTailDigits(line.recognition, analyser);
    MarkSeparatorAtWideGap(line.recognition);
    FixAddressChars(line.recognition);
    EXPECT_EQ(analyser.CharConfidence(line.recognition, 0), 0);
}

TEST(AddressBadInput, LongLines) {
    std::string chinese, digits, latin;
    // 100 copies of the phrase are cut to their first 400 UTF-16 units. All of them are single
    // units, so the line has exactly 400 characters.
    for (int i = 0; i < 100; ++i) chinese += "北京市海淀区中关村大街27号楼层室";
    chinese = Utf16ToUtf8(Utf8ToUtf16(chinese).substr(0, 400));
    for (int i = 0; i < 400; ++i) digits += static_cast<char>('0' + i % 10);
    for (int i = 0; i < 400; ++i) latin += static_cast<char>('a' + i % 26);
    // Four 400-character lines stacked 35 pixels apart from the card's left edge: Chinese, digits,
    // Chinese again, then Latin.
    std::vector<FieldRecord> run = {Address(chinese, 100, 0), Address(digits, 135, 0),
                                    Address(chinese, 170, 0), Address(latin, 205, 0)};
    EXPECT_EQ(PostProcess(run, 0, 3), kKept);
    ASSERT_FALSE(run.empty());
    // At least the first line's 400 characters stay in the first record.
    EXPECT_GE(CharCount(run[0].secondaryLine.recognition), 400);

    CAddressEN english;
    std::vector<FieldRecord> en = {RecordOf(MakeLine(latin, 0, 100, 8, 2), kFieldAddressEN)};
    EXPECT_EQ(english.PostProcessField(en, 0, 0).verdict, FieldVerdict::kKeep);
}

TEST(AddressEnglish, LineReadAsBothAddressesGoesToTheBetterReading) {
    // One card line, copied into a Chinese and an English address candidate:
    // each read with its own settings and confidence.
    const auto twin = [](const char *chinese, int chineseScore, const char *english, int englishScore) {
        std::vector<FieldRecord> records = {
            RecordOf(MakeLine(english, 100, 200), kFieldAddressEN),
            RecordOf(MakeLine(chinese, 100, 200), kFieldAddress)};
        for (int k = 0; k < 2; ++k) {
            LineRecognition &rec = records[static_cast<size_t>(k)].primaryLine.recognition;
            // Every character of a candidate's primary line gets the same score: the English score
            // for k == 0, the Chinese score otherwise.
            for (int i = 0; i < CharCount(rec); ++i)
                SetChar(rec, i, CharBox(rec, i), CharResultAt(rec, i),
                        CharChoice{0, 0, k == 0 ? englishScore : chineseScore});
        }
        CAddressEN analyser;
        return analyser.PostProcessField(records, 0, 0).verdict;
    };
    // Going by the expected results, the higher score alone does not decide. A garbled English
    // reading loses to Chinese at 87 against 83, and a clean English reading at 84 is kept against
    // garbled Chinese at 90.
    EXPECT_EQ(twin("A讪:沈阳市和平区南京北街40号", 87, "Addr:\"mmm+x.*4L+40q+#", 83), kDropped);
    EXPECT_EQ(twin("A讪:沈阳市和平区南京北街40号", 80, "Addr: 40 Nanjing North Street", 83), kKept);
    EXPECT_EQ(twin("A峁沧ss:55S酾澈o门W3Y,#30-08", 90, "Address: 55 Shenton Way", 84), kKept);
    // A Chinese address on another line is no twin.
    std::vector<FieldRecord> apart = {RecordOf(MakeLine("Addr: 40 Nanjing North St", 100, 200), kFieldAddressEN),
                                      RecordOf(MakeLine("沈阳市和平区南京北街40号", 100, 240), kFieldAddress)};
    CAddressEN analyser;
    EXPECT_EQ(analyser.PostProcessField(apart, 0, 0).verdict, FieldVerdict::kKeep);
}

TEST(AddressEnglish, OneLineCaseNormalised) {
    CAddressEN analyser;
    // The lower-case line is expected back with each word capitalised and the digits unchanged.
    std::vector<FieldRecord> one = {RecordOf(MakeLine("7573 commerce drive", 100, 100, 14, 2), kFieldAddressEN)};
    EXPECT_EQ(analyser.PostProcessField(one, 0, 0).verdict, FieldVerdict::kKeep);
    EXPECT_EQ(TextOf(one[0]), "7573 Commerce Drive");
    std::vector<FieldRecord> two = {one[0], one[0]};
    // The same one-line record given twice as a range of two is expected to be dropped.
    EXPECT_EQ(analyser.PostProcessField(two, 0, 1).verdict, FieldVerdict::kDrop);
}

// English address records and other records stacked 40 pixels apart, joined
// by the pass after distribution, then given their postcodes.
std::vector<std::string> JoinedStack(const std::vector<std::pair<int, std::string>> &stack) {
    // Records are built first and their primary lines copied into `lines`. JoinEnglishAddressLines
    // gets both, and CPostcode then reads the joined records.
    std::vector<FieldRecord> records;
    std::vector<LineResult> lines;
    for (size_t k = 0; k < stack.size(); ++k) {
        records.push_back(RecordOf(MakeLine(stack[k].second, 100, 100 + 40 * static_cast<int>(k)), stack[k].first));
        lines.push_back(records.back().primaryLine);
    }
    CRecognizerFacade recognizers;
    fieldtest::TestLineReader reader(recognizers);
    JoinEnglishAddressLines(reader, records, lines);
    CPostcode(1).CopyPostcodeFromEnglishAddress(records);
    std::vector<std::string> texts;
    // Each result is written as "fieldType:text", so the checks also see when a record's type is
    // changed or a new record is added.
    for (const FieldRecord &r : records) texts.push_back(std::to_string(r.fieldType) + ":" + TextOf(r));
    return texts;
}

TEST(AddressEnglish, StackedLinesJoinIntoOneAddressWithItsPostcode) {
    const std::string en = std::to_string(kFieldAddressEN) + ":";
    const std::string postcode = std::to_string(kFieldPostcode) + ":";
    // (MakeLine turns spaces into wider gaps: the texts read without them.)
    EXPECT_EQ(JoinedStack({{kFieldAddressEN, "Add:12ElmRoad"}, {kFieldAddressEN, "Springfield,IL62704"}}),
              (std::vector<std::string>{en + "12ElmRoad, Springfield,IL62704", postcode + "62704"}));
    // The leading "A|" is removed and no postcode record is added.
    EXPECT_EQ(JoinedStack({{kFieldAddressEN, "A|Unit4,3/F,KiuFuBuilding"},
                           {kFieldAddressEN, "18KentRoad,KowloonTong,HongKong"}}),
              (std::vector<std::string>{en + "Unit4,3/F,KiuFuBuilding, 18KentRoad,KowloonTong,HongKong"}));
    // A mobile number under the address ends it; its digits are no postcode.
    const std::string mobile = std::to_string(kFieldMobile) + ":";
    EXPECT_EQ(JoinedStack({{kFieldAddressEN, "12ElmRoad"}, {kFieldMobile, "CA94105"}}),
              (std::vector<std::string>{en + "12ElmRoad", mobile + "CA94105"}));
}

TEST(AddressEnglish, TwentyStackedLinesMakeAddressesOfAtMostThreeLines) {
    std::vector<std::pair<int, std::string>> stack;
    // Twenty one-word address lines, Unit1 to Unit20, each 40 pixels below the one before.
    for (int k = 0; k < 20; ++k) stack.emplace_back(kFieldAddressEN, "Unit" + std::to_string(k + 1));
    const std::vector<std::string> texts = JoinedStack(stack);
    // Six records of three lines take 18 lines, and the last record holds the remaining 2, making
    // 7 records in all.
    ASSERT_EQ(texts.size(), 7u);
    const std::string en = std::to_string(kFieldAddressEN) + ":";
    EXPECT_EQ(texts[0], en + "Unit1, Unit2, Unit3");
    EXPECT_EQ(texts[6], en + "Unit19, Unit20");
}

}  // namespace
