#include "fields/analysers/PhoneFields.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "fields/base/CharRoutines.h"
#include "fields/base/KeywordTable.h"
#include "fields/base/LineChars.h"
#include "fields/base/LineColumns.h"
#include "fields/analysers/NumberPlan.h"
#include "fields/repair/NumberRepair.h"
#include "fields/repair/PhoneNumberSplitter.h"
#include "fields/repair/PictogramMeasures.h"
#include "platform/CharClasses.h"
#include "recog/CandidateScoring.h"

namespace {

using namespace KeywordPlace;

// Telephone labels and number shapes, in the order they are tried.
const KeywordRow kPhoneKeywords[] = {
    // text, only in mode, group, normalise, start adj., end adj., place, score, edge rules
    {":", 0, 0, 1, 0, 0, kInside, 0, "1:1"},
    {"T+", 0, 0, 1, 0, -1, kInside, 0, "0:-5, 1:0"},
    {"T+", 0, 1, 1, 0, -1, kStart, 10, "0:-5, 1:0"},
    {"eI:", 0, 2, 1, -1, 0, kInside, 10, "0:-5, 1:2"},
    {"el:", 0, 2, 1, -1, 0, kInside, 10, "0:-5, 1:2"},
    {"*L:", 0, 2, 0, 0, 0, kStart, 10, "0:-5, 1:2"},
    {"(*EL)", 0, 2, 0, 0, 0, kStartOrInside, 10, "0:-5, 1:2"},
    {"*L:+86", 0, 2, 1, 0, 0, kStartOrInside, 10, "0:-5, 1:2"},
    {"*L:(86", 0, 2, 1, 0, 0, kStartOrInside, 10, "0:-5, 1:2"},
    {"*L:\\D\\D\\D", 0, 2, 1, 0, -3, kStart, 8, "0:-5, 1:2"},
    {"*L:(\\D\\D\\D", 0, 2, 1, 0, -4, kStart, 10, "0:-5, 1:2"},
    {"*I:(\\D\\D\\D", 0, 2, 1, 0, -4, kStart, 10, "0:-5, 1:2"},
    {"T:", 0, 2, 0, 0, 0, kStartOrInside, 10, "0:-5, 1:2"},
    {"T.*****", 0, 2, 0, 0, -5, kStartOrInside, 10, "0:-5, 1:2"},
    {"工(+86)", 0, 2, 0, 0, 0, kStartOrInside, 8, "0:-5, 1:2"},
    {"T*:", 0, 2, 0, 0, 0, kStartOrInside, 10, "0:-5, 1:2"},
    {"T)", 0, 2, 0, -1, 0, kStartOrInside, 10, "0:-5, 1:2"},
    {"T.:", 0, 2, 0, 0, 0, kStartOrInside, 10, "0:-5, 1:2"},
    {"T86", 0, 2, 0, 0, -2, kStart, 10, "0:-5, 1:2"},
    {"T0", 0, 2, 0, 0, -1, kStart, 10, "0:-5, 1:2"},
    {"(86**)", 0, 2, 0, 0, 0, kInside, 0, "2:-1"},
    {"Tel", 0, 2, 1, 0, 0, kStartOrEnd, 10, "0:-7, 1:7"},
    {"(TE", 0, 2, 1, 0, 1, kAnywhere, 10, "0:-7, 1:7"},
    {"Te", 0, 2, 1, 0, 1, kStart, 10, "0:-7, 1:7"},
    {"Phone", 0, 3, 1, 0, 0, kStartOrEnd, 10, "0:-7, 1:7"},
    {"Phone:", 0, 3, 1, 0, 0, kInside, 10, "0:-7, 1:7"},
    {"Main", 0, 3, 1, 0, 0, kStartOrEnd, 10, "0:-7, 1:7"},
    {"office", 0, 4, 1, 0, 0, kEnd, 10, "0:-7, 1:7"},
    {"Office.", 0, 4, 1, 0, 0, kStart, 10, "0:-7, 1:7"},
    {"Office:", 0, 4, 1, 0, 0, kStart, 10, "0:-7, 1:7"},
    {"Office+", 0, 4, 1, 0, -1, kStart, 10, "0:-7, 1:7"},
    {"Office(", 0, 4, 1, 0, -1, kStart, 10, "0:-7, 1:7"},
    {"Direct", 0, 5, 1, 0, 0, kStartOrEnd, 10, "0:-7, 1:7"},
    {"Cell", 0, 6, 1, 0, 0, kStartOrInside, 1, "0:-7, 1:7"},
    {"话:", 1, 7, 1, -1, 0, kStartOrInside, 8, "0:-5, 1:2"},
    {"传真", 1, 7, 1, -1, 0, kStartOrInside, 0, "1:2"},
    {"电话/", 1, 7, 1, 0, 0, kStartOrInside, 8, "0:-15, 1:1"},
    {"电话", 1, 7, 1, 0, 0, kStartOrInside, 8, "0:-15, 1:1"},
    {"电*舌", 1, 7, 1, 0, 0, kStart, 8, "0:-15, 1:1"},
    {"电**0\\D\\D", 1, 7, 1, 0, -3, kStart, 6, "0:-15, 1:1"},
    {"总部电话", 1, 7, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"约电话", 1, 7, 1, -1, 0, kStart, 10, "0:-15, 1:1"},
    {"系电话", 1, 7, 1, -1, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"总机", 1, 8, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"总线", 1, 8, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"办电", 1, 9, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"办公", 1, 9, 1, 0, 0, kStart, 6, "0:-15, 1:1"},
    {"办公室******", 1, 9, 1, 0, -6, kStart, 10, "0:-15, 1:1"},
    {"办事处******", 1, 9, 1, 0, -6, kStartOrInside, 10, "0:-15, 1:1"},
    {"技术支持:\\D\\D\\D", 1, 9, 1, 0, -3, kStart, 10, "0:-15, 1:1"},
    {"售*服务***", 1, 9, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"售后:\\D\\D\\D", 1, 9, 1, 0, -3, kStartOrInside, 10, "0:-15, 1:1"},
    {"*国*\\D\\D\\D\\D", 1, 9, 1, 0, -5, kStart, 10, "0:-15, 1:1"},
    {"室:\\D\\D\\D", 1, 9, 1, 0, -4, kInside, 10, "0:-15, 1:1"},
    {"服部*\\D\\D\\D", 1, 9, 1, 0, -4, kInside, 10, "0:-15, 1:1"},
    {"热线", 1, 9, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"客户服**\\D\\D", 1, 9, 1, 0, -2, kStart, 10, "0:-15, 1:1"},
    {"咨询专*", 1, 9, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"技术服务中心****", 1, 9, 1, 0, -4, kStartOrInside, 10, "0:-15, 1:1"},
    {"线:", 1, 9, 1, -1, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"直*", 1, 9, 1, 0, 0, kStart, 6, "0:-15, 1:1"},
    {"座机", 1, 10, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"座视", 1, 10, 1, 0, 0, kStart, 10, "0:-15, 1:1"},
    {"客服", 1, 11, 1, 0, 0, kStart, 6, "0:-15, 1:1"},
    {"客服电", 1, 11, 1, 0, 0, kStart, 10, "0:-15, 1:1"},
    {"客诉电", 1, 11, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"客服:", 1, 11, 1, 0, 0, kStartOrInside, 10, "0:-15, 1:1"},
    {"订餐", 1, 12, 1, 0, 0, kStartOrInside, 6, "0:-15, 1:1"},
    {"电", 1, 13, 1, 0, 1, kStart, 6, "0:-15, 1:1"},
    {"(直线)", 1, 13, 1, 0, 0, kInsideOrEnd, 10, ""},
    {"(直拨)", 1, 13, 1, 0, 0, kInsideOrEnd, 6, ""},
    {"转", 1, 14, 1, 0, 0, kInside, 2, ""},
    {"86-\\D\\D", 1, 15, 1, 0, 0, kStart, 6, "2:-5"},
    {"400-\\D\\D\\D\\D-\\D\\D\\D", 1, 16, 1, 0, 0, kEnd, 10, "2:-5"},
    {"市府网:", 1, 17, 1, 0, 0, kStartOrInside, 10, "0:-5, 1:2"},
};

// Mobile labels and number shapes. The first two rows hold no letters, so
// their normalise flag changes nothing.
const KeywordRow kMobileKeywords[] = {
    // text, only in mode, group, normalise, start adj., end adj., place, score, edge rules
    {":", 0, 0, 0, 0, 0, kStartOrInside, 0, "1:0"},
    {"86)", 0, 0, 0, 0, 0, kStartOrInside, 0, "1:0"},
    {"mob:", 0, 1, 1, 0, 0, kStartOrInside, 10, "1:0"},
    {"Mobile", 0, 1, 0, 0, 0, kStartOrInside, 10, "1:0"},
    {"Mobite", 0, 1, 0, 0, 0, kStartOrInside, 10, "1:0"},
    // End adjustment 0, not 2: two characters past "Mob" are the first two
    // digits when no colon follows the label ("Mob 13045224208").
    {"Mob", 0, 1, 0, 0, 0, kStartOrInside, 10, "0:-5, 1:0"},
    {"MOB", 0, 1, 0, 0, 0, kStartOrInside, 7, "0:-5, 1:0"},
    {"cell", 0, 1, 1, 0, 0, kStartOrInside, 1, "0:-5, 1:0"},
    {"Cell", 0, 1, 0, 0, 0, kStart, 10, "0:-5, 1:0"},
    {"Cel:", 0, 1, 0, 0, 0, kStart, 10, "0:-5, 1:0"},
    // The one-letter labels of English cards: "M: ", "M | ", "M. ", "M ".
    {"M:", 0, 1, 0, 0, 0, kStart, 10, "0:-5, 1:0"},
    {"M|", 0, 1, 0, 0, 0, kStart, 10, "0:-5, 1:0"},
    {"M.", 0, 1, 0, 0, 0, kStart, 10, "0:-5, 1:0"},
    {"M(", 0, 1, 0, 0, -1, kStart, 10, "0:-5, 1:0"},
    {"M+", 0, 1, 0, 0, -1, kStart, 10, "0:-5, 1:0"},
    {"M\\D", 0, 1, 1, 0, -1, kStart, 10, "0:-5, 1:0"},
    {"ce11", 0, 1, 1, 0, 0, kStartOrInside, 1, "0:-5, 1:0"},
    {"T:", 0, 2, 0, 0, 0, kInside, 6, "0:-5, 1:0"},
    {"lephone", 0, 3, 1, -4, 0, kAnywhere, 10, "0:-5, 1:5"},
    {"M.T", 0, 4, 0, 0, 0, kStartOrInside, 10, "0:-5, 1:5"},
    {"MB:", 0, 4, 0, 0, 0, kStart, 10, "0:-5, 1:5"},
    {"MP)", 0, 4, 0, -1, 0, kStartOrInside, 10, "0:-5, 1:5"},
    {"(MP", 0, 4, 0, 0, 1, kStartOrInside, 10, "0:-5, 1:5"},
    {"M.P", 0, 4, 0, 0, 0, kStartOrInside, 10, "0:-5, 1:5"},
    {"HD:", 0, 4, 0, 0, 0, kStart, 10, "0:-5, 1:5"},
    {"bile", 0, 5, 0, -2, 0, kStart, 10, "0:-5, 1:5"},
    {"blle", 0, 5, 0, -2, 0, kStart, 10, "0:-5, 1:5"},
    {"bile", 0, 5, 1, -2, 0, kInsideOrEnd, 6, ""},
    {"blle", 0, 5, 1, -2, 0, kInsideOrEnd, 6, ""},
    {"mob*e", 0, 5, 1, 0, 0, kStart, 6, ""},
    {"M13", 0, 6, 0, 0, -2, kStart, 10, "1:0"},
    {"M15", 0, 6, 0, 0, -2, kStart, 10, "1:0"},
    {"M18", 0, 6, 0, 0, -2, kStart, 10, "1:0"},
    {"M.18", 0, 6, 0, 0, -2, kStart, 10, "1:0"},
    {":13\\D", 0, 6, 1, 1, 6, kStartOrInside, 8, "2:0"},
    {":15\\D", 0, 6, 1, 1, 6, kStartOrInside, 8, "2:0"},
    {":18\\D", 0, 6, 1, 1, 6, kStartOrInside, 8, "2:0"},
    {"-13\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 1, 0, kEnd, 8, "2:0"},
    {"/13\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 1, 0, kEnd, 8, "2:0"},
    {"-15\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 1, 0, kEnd, 8, "2:0"},
    {"86-18\\D\\D\\D\\D", 0, 6, 1, 3, 4, kStartOrInside, 8, "2:0"},
    {".13\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 1, 0, kEnd, 8, "2:0"},
    {".15\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 1, 0, kStartOrInside, 8, "2:0"},
    {".18\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 1, 0, kEnd, 8, "2:0"},
    {")13\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 1, 8, kInside, 9, "2:0"},
    {")15\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 1, 8, kInside, 9, "2:0"},
    {")18\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 1, 8, kInside, 9, "2:0"},
    {"13\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 0, 0, kEnd, 9, "2:0"},
    {"17\\D\\D\\D\\D\\D\\D\\D\\D\\D", 0, 6, 1, 0, 0, kStart, 9, "2:0"},
    {"13\\D-\\D\\D\\D\\D-\\D\\D\\D\\D", 0, 6, 1, 0, 0, kEnd, 9, "2:0"},
    {"15\\D-\\D\\D\\D\\D-\\D\\D\\D\\D", 0, 6, 1, 0, 0, kEnd, 9, "2:0"},
    {"18\\D-\\D\\D\\D\\D-\\D\\D\\D\\D", 0, 6, 1, 0, 0, kEnd, 9, "2:0"},
    {"8610-13\\D\\D\\D", 0, 6, 1, 5, 5, kInsideOrEnd, 6, "2:0"},
    {"86-13\\D\\D\\D", 0, 6, 1, 3, 5, kInsideOrEnd, 6, "2:0"},
    {"86-15\\D\\D\\D", 0, 6, 1, 3, 5, kInsideOrEnd, 6, "2:0"},
    {"86-18\\D\\D\\D", 0, 6, 1, 3, 5, kInsideOrEnd, 6, "2:0"},
    {"8613", 0, 6, 1, 2, 0, kStart, 10, "2:0"},
    {"8615", 0, 6, 1, 2, 0, kStart, 10, "2:0"},
    {"8618", 0, 6, 1, 2, 0, kStart, 10, "2:0"},
    {"+8613", 0, 6, 1, 0, 0, kStartOrInside, 10, "2:0"},
    {"+8615", 0, 6, 1, 0, 0, kStartOrInside, 10, "2:0"},
    {"+8618", 0, 6, 1, 0, 0, kStartOrInside, 10, "2:0"},
    {"(001)\\D\\D\\D", 0, 6, 1, 0, 0, kStartOrInside, 10, "2:0"},
    {"13\\D\\D\\D", 0, 6, 1, 0, 0, kStart, 8, ""},
    {"}3\\D\\D\\D", 0, 6, 1, 0, 0, kStart, 8, ""},
    {"13\\D****\\D\\D", 0, 6, 1, 0, 0, kStart, 8, "2:-1"},
    {"15\\D\\D\\D", 0, 6, 1, 0, 0, kStart, 8, ""},
    {"18\\D\\D\\D", 0, 6, 1, 0, 0, kStart, 8, ""},
    {"手机", 1, 7, 1, 0, 0, kStartOrInside, 10, "0:-5, 1:0"},
    {"季*1", 1, 7, 1, 0, -1, kStart, 10, "0:-5, 1:0"},
    {"帆:", 1, 7, 1, -1, 0, kStart, 10, "0:-5, 1:0"},
    {"季帆", 1, 7, 1, 0, 1, kStart, 10, "0:-5, 1:0"},
    {"手", 1, 7, 1, 0, 1, kStart, 10, "0:-5, 1:0"},
    {"移动电话", 1, 8, 1, 0, 0, kStartOrInside, 10, "0:-5, 1:0"},
    {"行动电话", 1, 8, 1, 0, 0, kStartOrInside, 10, "0:-5, 1:0"},
    {"移动", 1, 8, 1, 0, 0, kStart, 10, "0:-5, 1:0"},
    {"手提电话", 1, 9, 1, 0, 0, kStartOrInside, 10, "0:-5, 1:0"},
};

const KeywordRow kFaxKeywords[] = {
    // text, only in mode, group, normalise, start adj., end adj., place, score, edge rules
    {":", 0, 0, 1, 0, 0, kInside, 0, "1:1"},
    {"(86", 0, 0, 1, 0, 0, kInside, 0, "2:-1"},
    {"86+", 0, 0, 1, 0, 0, kInside, 0, "2:-1"},
    {"+", 0, 0, 1, 0, 0, kInside, 0, "2:-1"},
    {"x:", 0, 1, 1, -2, 0, kStartOrInside, 10, "0:-5, 1:5"},
    {"Fax", 0, 1, 1, 0, 0, kStartOrEnd, 10, "0:-5, 1:5"},
    {"Fax", 0, 1, 1, 0, 0, kInside, 6, "0:-5, 1:5"},
    {"FAX", 0, 1, 1, 0, 0, kAnywhere, 6, "0:-5, 1:5"},
    {"F:", 0, 1, 0, 0, 0, kStartOrInside, 10, "0:-5, 1:5"},
    {"F.", 0, 1, 0, 0, 0, kStart, 6, "0:-5, 1:5"},
    {"F0", 0, 1, 0, 0, -1, kStart, 10, "0:-5, 1:5"},
    {"F(", 0, 1, 0, 0, -1, kStart, 10, "0:-5, 1:5"},
    {"F.:", 0, 1, 0, 0, 0, kStartOrInside, 10, "0:-5, 1:5"},
    {"F+", 0, 1, 1, 0, -1, kStart, 10, "0:-5, 1:0"},
    {"真:", 1, 2, 1, -1, 0, kStartOrInside, 10, "0:-7, 1:7"},
    {"传真**", 1, 2, 1, 0, -2, kStartOrInside, 10, "0:-7, 1:7"},
    {"专真**", 1, 2, 1, 0, -2, kStartOrInside, 10, "0:-7, 1:7"},
    {"传直**", 1, 2, 1, 0, -2, kStartOrInside, 10, "0:-7, 1:7"},
    {"传", 1, 2, 1, 0, 1, kStart, 6, "0:-7, 1:7"},
    {"传**", 1, 2, 1, 0, 0, kEnd, 10, ""},
    {"传*", 1, 2, 1, 0, 0, kEnd, 10, ""},
    {"凸", 1, 3, 1, 0, 0, kStart, 10, "1:2"},
};

// Four-digit area codes of cities with both seven- and eight-digit local
// numbers: the length is read off the text. ("0311" is listed twice.)
const KXChar *const kEstimatedAreaCodes[] = {
    KX_TEXT("0571"), KX_TEXT("0574"), KX_TEXT("0577"), KX_TEXT("0898"), KX_TEXT("0512"), KX_TEXT("0755"), KX_TEXT("0451"), KX_TEXT("0757"), KX_TEXT("0411"),
    KX_TEXT("0591"), KX_TEXT("0595"), KX_TEXT("0371"), KX_TEXT("0379"), KX_TEXT("0377"), KX_TEXT("0311"), KX_TEXT("0531"), KX_TEXT("0532"), KX_TEXT("0510"),
    KX_TEXT("0516"), KX_TEXT("0513"), KX_TEXT("0769"), KX_TEXT("0431"), KX_TEXT("0573"), KX_TEXT("0311"), KX_TEXT("0575"), KX_TEXT("0579"), KX_TEXT("0576"),
    KX_TEXT("0519"), KX_TEXT("0518"), KX_TEXT("0517"), KX_TEXT("0515"), KX_TEXT("0514"), KX_TEXT("0511"), KX_TEXT("0523"), KX_TEXT("0527"), KX_TEXT("0754"),
    KX_TEXT("0760"), KX_TEXT("0731"), KX_TEXT("0791"), KX_TEXT("0551"), KX_TEXT("0871"),
};

// Three-digit area codes whose local numbers have eight digits.
const KXChar *const kEightDigitAreaCodes[] = {KX_TEXT("010"), KX_TEXT("020"), KX_TEXT("021"), KX_TEXT("022")};

const char16_t kPhoneExtraChars[] = u"#()/EXex×专内几分或机至车转";

// Characters after a '/' that say an extension follows.
const char16_t kExtensionMarkers[] = u"*-Ee分转";
// Misreadings of 转 after a '/'.
const char16_t kExtensionMisreads[] = u"专车";

// A mobile pictogram shorter than this is a speck or a stop.
constexpr int kMinPictogramHeight = 10;
// A first character at least this sure is not looked at as a pictogram.
constexpr int kPictogramConfidence = 85;
// A mobile record split off a line starts this far left of its first digit.
constexpr int kMobileRegionMargin = 10;
constexpr int kDashConfidence = 70;
constexpr int kCutDashConfidence = 90;
constexpr int kZeroConfidence = 85;
// A Chinese mobile number and a full local number.
constexpr int kMobileDigits = 11;
// A cleaned mobile text this many characters longer than a number holds one
// number and a tail that is cut off.
constexpr int kMaxMobileTail = 7;
// A cleaned mobile text one character short of two numbers run together
// (which are exactly 2 * kMobileDigits long): only its first number is kept.
constexpr int kTwoMobilesOneShort = 2 * kMobileDigits - 1;
// Characters that may stand in front of a mobile number's eleven digits
// when the number is read off the end of the line.
constexpr int kMaxLeadBeforeMobile = 6;
// A telephone line shorter than this holds no mobile number in front of its
// telephone number.
constexpr int kMinMobileAndPhoneChars = 18;
// Texts longer than this may hold two numbers side by side.
constexpr int kSeveralNumbersLength = 13;

bool Contains(const char16_t *set, uint16_t c) {
    for (const char16_t *p = set; *p; ++p)
        if (static_cast<uint16_t>(*p) == c) return true;
    return false;
}

// Full stops and commas; a middle dot is how a small dash or stop often
// reads.
bool IsStop(uint16_t c) {
    return c == u',' || c == u'.' || c == u'、' || c == u'·' || c == u'・' || c == u'•';
}

// The colons (and semicolons, as a colon often reads) that end a label,
// half or full width.
bool IsLabelColon(uint16_t c) { return c == u':' || c == u';' || c == u'：' || c == u'；'; }

// The second digit of a Chinese mobile number (13x to 19x; the number
// plan has long outgrown 13, 15 and 18).
bool IsMobileSecondDigit(uint16_t c) { return c >= u'3' && c <= u'9'; }

bool IsNumberChar(uint16_t c) { return IsDigit(c) || c == u' ' || c == u'-' || c == u'/'; }

bool IsSeparator(uint16_t c) { return c == u' ' || c == u'-' || c == u'/'; }

bool IsChineseExtraChar(uint16_t c) { return IsIdeograph(c) && IsPhoneExtraChar(c); }

uint16_t Code(const LineRecognition &line, int i) { return FirstCode(line, i); }

// A label word no keyword knows ("Office |", "Direct line:") in front of
// a number that starts with '+', '(' or a digit: two letters or more, one of
// them no digit's look-alike (so that "O10-..." keeps its misread 0),
// ended by a label mark or run straight into the number.
void DropWordLabel(LineRecognition &line) {
    const int n = CharCount(line);
    int letters = 0;
    bool wordLetter = false;
    while (letters < n && letters < 12 && IsLetter(Code(line, letters))) {
        wordLetter = wordLetter || !Contains(u"OoIilSsBZzGgqD", Code(line, letters));
        ++letters;
    }
    if (letters < 2 || !wordLetter) return;
    int end = letters;
    while (end < n && (IsLabelColon(Code(line, end)) || IsStop(Code(line, end)) ||
                       Code(line, end) == u'|' || Code(line, end) == u'｜'))
        ++end;
    const uint16_t next = Code(line, end);
    if (end >= n || !(next == u'+' || next == u'(' || IsDigit(next))) return;
    // A whole number behind it, not a few digits behind letters.
    int digits = 0;
    for (int i = end; i < n; ++i) digits += IsDigit(Code(line, i));
    if (digits >= 6) EraseChars(line, 0, end);
}

bool HasCandidate(const LineRecognition &line, int i, uint16_t code, int candidates) {
    const CharResult r = CharResultAt(line, i);
    for (int k = 0; k < candidates && k < kCandidateCount && r.codes[k] != 0; ++k)
        if (r.codes[k] == code) return true;
    return false;
}

// Gap between characters i - 1 and i (0 outside the line).
int GapBefore(const LineRecognition &line, int i) {
    if (i <= 0 || i >= CharCount(line)) return 0;
    return CharBox(line, i).left - CharBox(line, i - 1).right;
}

bool StartsWith(const LineRecognition &line, int at, const char16_t *text) {
    for (int k = 0; text[k]; ++k)
        if (Code(line, at + k) != static_cast<uint16_t>(text[k])) return false;
    return true;
}

KXString TextOf(const LineRecognition &line, int from, int to) {
    KXString s;
    for (int i = std::max(from, 0); i < to && i < CharCount(line); ++i)
        s.push_back(static_cast<KXChar>(Code(line, i)));
    return s;
}

// Inserts a character reading `code` before `at`, in the gap before it.
void InsertSeparator(LineRecognition &line, int at, uint16_t code) {
    const int n = CharCount(line);
    if (n == 0 || at < 0 || at > n) return;
    const int from = at < n ? at : n - 1;
    InsertCharCopy(line, at, from);
    PixelRect box = CharBox(line, at);
    if (at > 0 && at < n) {
        box.left = CharBox(line, at - 1).right;
        box.right = std::max(box.left, CharBox(line, at + 1).left);
    }
    SetCharBox(line, at, box);
    CharResult r = CharResultAt(line, at);
    r.ClearCandidates();
    r.codes[0] = code;
    SetCharResult(line, at, r);
    SetConfidence(line, at, kDashConfidence);
}

void ClearEdgeSlots(FieldRecord &record) {
    for (EdgeSlot &slot : record.edgeSlots) {
        slot.isSet = 0;
        slot.value = 0;
    }
}

// Cuts the label off the record's final reading with fresh edge slots. A
// cut that would take two digits or more with it found a "label" inside the
// number (a 1 read second as T matches "T)"; a colon between two numbers
// matches ":") and is not made.
void StripNumberLabel(CFieldBase &analyser, FieldRecord &record) {
    ClearEdgeSlots(record);
    LineResult &line = record.secondaryLine;
    const LineRecognition before = line.recognition;
    analyser.StripLabel(record, line);
    const int removed = CharCount(before) - CharCount(line.recognition);
    int digits = 0;
    for (int i = 0; i < removed; ++i) digits += IsDigit(Code(before, i));
    if (digits >= 2) line.recognition = before;
}

// ---- Records split off a line ------------------------------------------

// A record of `fieldType` for columns [from, to) of `source`'s line. Its
// name stays empty: field distribution then sets it up with its own field's
// settings and reads it again before cleaning it.
FieldRecord SplitOffRecord(const FieldRecord &source, int fieldType, int from, int to) {
    FieldRecord r;
    r.fieldType = fieldType;
    r.primaryLine = source.secondaryLine;
    r.secondaryLine = source.secondaryLine;
    KeepColumns(r.primaryLine, from, to);
    KeepColumns(r.secondaryLine, from, to);
    r.primaryLine.assignedField = r.secondaryLine.assignedField = fieldType;
    return r;
}

// "ext", "Ext." or "x" between a full number and its extension digits: the
// word is written as the extension dash (its t would otherwise read as 1 and
// its e as a digit).
void MarkExtensionWords(LineRecognition &line) {
    auto lower = [&](int i) {
        const uint16_t c = Code(line, i);
        return IsUpper(c) ? static_cast<uint16_t>(c + 32) : c;
    };
    int digitsBefore = 0;
    for (int i = 0; i < CharCount(line); ++i) {
        const uint16_t c = Code(line, i);
        if (IsDigit(c)) {
            ++digitsBefore;
            continue;
        }
        int length = 0;
        if (lower(i) == u'e' && lower(i + 1) == u'x' && lower(i + 2) == u't') length = 3;
        else if (lower(i) == u'x' && IsDigit(Code(line, i + 1)) && i > 0 && IsDigit(Code(line, i - 1)))
            length = 1;
        if (length == 0 || !CPhoneNumberSplitter::OpensExtension(static_cast<size_t>(digitsBefore)))
            continue;
        const uint16_t after = Code(line, i + length);
        if (after == u'.' || after == u':' || after == u'/' || after == u'·') ++length;
        // The extension: one to five digits ending the text.
        int digitsAfter = 0;
        while (IsDigit(Code(line, i + length + digitsAfter))) ++digitsAfter;
        if (digitsAfter < 1 || digitsAfter > 5 || i + length + digitsAfter != CharCount(line)) continue;
        EraseChars(line, i + 1, length - 1);
        SetCode(line, i, u'-', kDashConfidence);
        digitsBefore = 0;
    }
}

// ---- Numbers of other countries --------------------------------------------

// Where the number of a line starts: the first '+', '(' or digit (a label
// in front is skipped); -1 when there is none.
int NumberStart(const LineRecognition &line) {
    for (int i = 0; i < CharCount(line); ++i) {
        const uint16_t c = Code(line, i);
        if (c == u'+' || c == u'(' || IsDigit(c)) return i;
    }
    return -1;
}

// The digits of the line from `from` on, and after which digits a
// separator (anything else) stood.
std::vector<int> DigitGroups(const LineRecognition &line, int from, KXString &digits) {
    std::vector<int> groups;
    digits.clear();
    bool pending = false;
    for (int i = std::max(from, 0); i < CharCount(line); ++i) {
        const uint16_t c = Code(line, i);
        if (IsDigit(c)) {
            if (pending && !digits.empty()) groups.push_back(static_cast<int>(digits.size()));
            pending = false;
            digits.push_back(static_cast<KXChar>(c));
        } else {
            pending = true;
        }
    }
    return groups;
}

// A number written the way other countries write theirs, which the Chinese
// landline and mobile repairs would damage (they add an area-code 0 or a
// leading 1 and cut to eleven digits): a country code other than 86 after
// '+' or 00, or a North American number (area code, exchange, line: 3, 3
// and 4 digits, the area code not starting with 0 or 1; 400 and 800
// service numbers excepted).
bool IsForeignNumber(const LineRecognition &line) {
    const int start = NumberStart(line);
    if (start < 0) return false;
    if (Code(line, start) == u'+' && IsDigit(Code(line, start + 1)))
        return !StartsWith(line, start + 1, u"86");
    if (StartsWith(line, start, u"00") && IsDigit(Code(line, start + 2)))
        return !StartsWith(line, start + 2, u"86");
    KXString digits;
    const std::vector<int> groups = DigitGroups(line, start, digits);
    // An extension may follow the ten digits.
    const bool tenDigits = digits.size() == 10 || (digits.size() > 10 && groups.size() >= 3 &&
                                                   groups[2] == 10);
    if (!tenDigits || groups.size() < 2 || groups[0] != 3 || groups[1] != 6) return false;
    if (digits[0] == u'0' || digits[0] == u'1') return false;
    return digits.compare(0, 3, KX_TEXT("400")) != 0 && digits.compare(0, 3, KX_TEXT("800")) != 0;
}

// A number the card's numbering plans place in another country than China
// (see CNumberPlan::IsForeign), judged from its first '+', '(' or digit on.
bool PlanSaysForeign(const CFieldBase &analyser, const LineRecognition &line) {
    const int start = NumberStart(line);
    if (!analyser.numberPlan || start < 0) return false;
    return analyser.numberPlan->IsForeign(TextOf(line, start, CharCount(line)));
}

// "00531-87250849": a trunk 0 read twice. The plan decides: the number as
// read is none (no international call), without one 0 it is a number of
// China.
void DropDoubledTrunkZero(const CFieldBase &analyser, LineRecognition &line) {
    if (!analyser.numberPlan || CharCount(line) < 4 || Code(line, 0) != u'0' || Code(line, 1) != u'0' ||
        !IsDigit(Code(line, 2)) || Code(line, 2) == u'0')
        return;
    const KXString text = TextOf(line, 0, CharCount(line));
    if (analyser.numberPlan->Judge(text).valid) return;
    const NumberJudgement shorter = analyser.numberPlan->Judge(text.substr(1));
    if (shorter.valid && shorter.region == "CN") EraseChars(line, 0, 1);
}

// ---- Telephone clean-up steps --------------------------------------------

// The image pictograms are measured on: the binary line, else the gray one.
const CRawImage &PictogramImage(const LineRecognition &line) {
    return (!line.binaryLine.IsEmpty() && line.binaryLine.bitsPerPixel == 1) ? line.binaryLine
                                                                             : line.grayLine;
}

// A mobile telephone's outline printed in front of the number, apart from
// it by a third of its height or more (a 0 of the number stands closer). It
// says the number is a mobile number, as a label would.
bool StartsWithMobilePictogram(const LineRecognition &line) {
    if (CharCount(line) <= 2) return false;
    const PixelRect box = CharBox(line, 0);
    return 3 * GapBefore(line, 1) >= box.Height() && IsMobilePictogram(PictogramImage(line), box);
}

// A handset or similar mark printed before the number.
void RemovePictogram(LineRecognition &line) {
    if (CharCount(line) <= 2) return;
    PixelRect box = CharBox(line, 0);
    // Read as a sure character (not the number's own '+' or bracket), a
    // pictogram still stands apart from the number by a quarter of its
    // height or more.
    if (ConfidenceAt(line, 0) >= kPictogramConfidence &&
        (4 * GapBefore(line, 1) < box.Height() || Code(line, 0) == u'+' || Code(line, 0) == u'('))
        return;
    const PixelRect second = CharBox(line, 1);
    bool joined = false;
    if (std::abs(second.top - box.top) <= 1 && std::abs(second.bottom - box.bottom) <= 1 &&
        std::abs(second.left - box.right) <= 1) {
        box.right = std::max(box.right, second.right);
        joined = true;
    }
    // Reading boxes are a row higher and two rows lower than the ink.
    if (box.Height() > 4) {
        box.top += 1;
        box.bottom -= 2;
    }
    if (IsPhonePictogram(PictogramImage(line), box)) EraseChars(line, 0, joined ? 2 : 1);
}

bool StartsMobile(const LineRecognition &line, int at) {
    return Code(line, at) == u'1' && IsMobileSecondDigit(Code(line, at + 1));
}

// A first character that is no digit, '+' or '(' and stands apart from the
// number by more than a character width is a mark printed in front of it
// (a handset drawn too narrow for a pictogram, a bullet) or a label
// remnant: it goes.
void RemoveSetApartMark(LineRecognition &line) {
    if (CharCount(line) < 3) return;
    const uint16_t c = Code(line, 0);
    if (IsDigit(c) || c == u'+' || c == u'(') return;
    const int W = AverageCharSize(line).first;
    if (GapBefore(line, 1) > std::max(W, 1)) EraseChars(line, 0, 1);
}

// Eleven digits from `at` to the end of the line that make a Chinese mobile
// number: 1, then 3 to 9.
bool IsChineseMobile(const LineRecognition &line, int at) {
    if (CharCount(line) - at != kMobileDigits) return false;
    if (Code(line, at) != u'1' || !IsMobileSecondDigit(Code(line, at + 1))) return false;
    for (int i = at; i < CharCount(line); ++i)
        if (!IsDigit(Code(line, i))) return false;
    return true;
}

// A mobile number on a telephone line: the whole line (the telephone record
// is to be dropped), or a mobile number in front of the telephone number.
// True when the telephone record is to be dropped.
bool SplitOffMobile(FieldRecord &record, int averageGap, int largestGap,
                    std::vector<FieldRecord> &added) {
    const LineRecognition &line = record.secondaryLine.recognition;
    const int n = CharCount(line);
    if (n == kMobileDigits && Code(line, 0) == u'1') {
        const uint16_t c = Code(line, 1);
        if (IsMobileSecondDigit(c)) {
            const int from = std::max(CharBox(line, 0).left - kMobileRegionMargin, 0);
            added.push_back(SplitOffRecord(record, kFieldMobile, from, LineWidth(line)));
            return true;
        }
    }
    // A mobile number behind one or two stray characters that hold no digit
    // (a mark read as a character, a speck): the mobile record starts at
    // its first digit.
    for (int junk = 1; junk <= 2 && n - junk == kMobileDigits; ++junk) {
        bool strayOnly = true;
        for (int i = 0; i < junk; ++i) {
            const uint16_t c = Code(line, i);
            strayOnly = strayOnly && !IsDigit(c) && c != u'+' && c != u'(';
        }
        if (!strayOnly || !IsChineseMobile(line, junk)) continue;
        const int from = std::max(CharBox(line, junk).left - kMobileRegionMargin,
                                  CharBox(line, junk - 1).right);
        added.push_back(SplitOffRecord(record, kFieldMobile, std::max(from, 0), LineWidth(line)));
        return true;
    }
    // The same with the country code in front of it.
    for (const char16_t *code : {u"+86", u"86"}) {
        const int length = static_cast<int>(std::char_traits<char16_t>::length(code));
        int at = length;
        if (!StartsWith(line, 0, code)) continue;
        if (Code(line, at) == u'-' || Code(line, at) == u' ') ++at;
        if (n - at == kMobileDigits && StartsMobile(line, at)) {
            bool digits = true;
            for (int i = at; i < n; ++i) digits = digits && IsDigit(Code(line, i));
            if (!digits) break;
            const int from = std::max(CharBox(line, 0).left - kMobileRegionMargin, 0);
            added.push_back(SplitOffRecord(record, kFieldMobile, from, LineWidth(line)));
            return true;
        }
    }
    if (n < kMinMobileAndPhoneChars || largestGap < 2 * averageGap) return false;
    int start = 0;
    if (Code(line, 0) == u'(')
        for (int k = 1; k <= 5 && k < n; ++k)
            if (Code(line, k) == u')') {
                start = k + 1;
                break;
            }
    if (!StartsMobile(line, start)) return false;
    for (int i = start + kMobileDigits; i < n; ++i)
        if (GapBefore(line, i) >= largestGap) {
            const int cut = CharBox(line, i).left;
            added.push_back(SplitOffRecord(record, kFieldMobile, CharBox(line, start).left, cut));
            KeepColumns(record.secondaryLine, cut, LineWidth(line));
            return false;
        }
    return false;
}

// Where a second number starts on the line: a telephone label, a bracketed
// area code, a service number, a switchboard or direct-line word, after a
// wide gap.
bool SecondNumberStartsAt(const LineRecognition &line, int i, int averageGap, int largestGap) {
    const uint16_t c = Code(line, i), next = Code(line, i + 1);
    bool starts = false;
    bool needsGapBefore = true;
    if (c == u'电' && next == u'话') {
        starts = true;
        needsGapBefore = false;
    } else if (c == u'(') {
        starts = Code(line, i + 4) == u')' || Code(line, i + 5) == u')';
    } else if (c == u'4' || c == u'8') {
        starts = next == u'0' && Code(line, i + 2) == u'0';
    } else if (c == u'总') {
        starts = (next == u'利' || next == u'本' || next == u'机') && Code(line, i - 1) != u'(';
        needsGapBefore = false;
    } else if (c == u'直') {
        starts = next == u'线' || next == u'乡';
    }
    if (!starts || largestGap < 2 * averageGap) return false;
    return !needsGapBefore || GapBefore(line, i) >= largestGap;
}

// A full stop, comma or enumeration comma inside a number.
void CleanStop(LineRecognition &line, int &i, int W, int H, int averageGap, int largestGap) {
    const int n = CharCount(line);
    const PixelRect box = CharBox(line, i);
    const int w = box.Width(), h = box.Height();
    if (Code(line, i + 1) == u'-') {
        EraseChars(line, i, 1);
        return;
    }
    if (3 * h > 2 * H && h > w) {
        SetFirstCode(line, i, u'1');
        ++i;
        return;
    }
    if (i >= 7 && n - 1 - i >= 7 && largestGap >= 2 * averageGap &&
        GapBefore(line, i + 1) >= largestGap) {
        bool alone = true;
        for (int j = i + 1; j < n && alone; ++j)
            alone = !IsStop(Code(line, j)) && (j + 1 >= n || GapBefore(line, j + 1) < largestGap);
        if (alone) {
            SetFirstCode(line, i, u' ');
            ++i;
            return;
        }
    }
    if (i > 0 && i < n - 1 && GapBefore(line, i) + GapBefore(line, i + 1) >= W) {
        SetFirstCode(line, i, u'/');
        ++i;
        return;
    }
    EraseChars(line, i, 1);
}

// Step over the characters: noise, dashes, label ends, stops, slashes, a
// direct-line word, and a second number that starts a record of its own.
void CleanSymbols(FieldRecord &record, int averageGap, int largestGap,
                  std::vector<FieldRecord> &added) {
    LineRecognition &line = record.secondaryLine.recognition;
    const std::pair<int, int> size = AverageCharSize(line);
    const int W = size.first, H = size.second;
    for (int i = 0; i < CharCount(line);) {
        const int n = CharCount(line);
        const uint16_t c = Code(line, i);
        const PixelRect box = CharBox(line, i);
        const int w = box.Width(), h = box.Height();
        const int confidence = ConfidenceAt(line, i);
        if (w <= std::min(W / 2, 5) && h <= std::min(H / 2, 6) && confidence == 0) {
            EraseChars(line, i, 1);
            continue;
        }
        if (IsFlatWide(box, W)) {
            SetCode(line, i, u'-', kDashConfidence);
            if (i > 0 && Code(line, i - 1) == u'-') {
                EraseChars(line, i - 1, 1);
                continue;
            }
            ++i;
            continue;
        }
        if (IsLabelColon(c) && i < 4) {
            EraseChars(line, 0, i + 1);
            i = 0;
            continue;
        }
        // A vertical bar set apart after a short label ("T | 0731-...") ends
        // the label as a colon does; a 1 inside the number is not set apart.
        if ((c == u'|' || c == u'丨' || c == u'｜') && i < 4 && i + 1 < n &&
            GapBefore(line, i + 1) > 2 * std::max(averageGap, 0) && 2 * GapBefore(line, i + 1) >= W) {
            EraseChars(line, 0, i + 1);
            i = 0;
            continue;
        }
        // Unsure characters in front of a bracketed area code are specks,
        // and so are a few that hold no digit (a pictogram read as "O" or
        // "|O"); a country code ("+44 (0)1223 ...", "1 (800) ...") is not.
        bool countryCode = Code(line, 0) == u'+' && i > 1;
        for (int k = 1; k < i && countryCode; ++k) countryCode = IsDigit(Code(line, k));
        bool noDigitBefore = i <= 3;
        for (int k = 0; k < i && noDigitBefore; ++k) noDigitBefore = !IsDigit(Code(line, k)) && Code(line, k) != u'+';
        if (c == u'(' && i > 0 && i < 5 && (ConfidenceAt(line, i - 1) == 0 || noDigitBefore) && !countryCode) {
            EraseChars(line, 0, i);
            i = 1;
            continue;
        }
        if (IsStop(c)) {
            CleanStop(line, i, W, H, averageGap, largestGap);
            continue;
        }
        if ((2 * w <= W && 2 * h <= H) || c == u':' || c == u';') {
            EraseChars(line, i, 1);
            continue;
        }
        if ((c == u'Z' || c == u'z') && HasCandidate(line, i, u'/', kCandidateCount)) {
            SetFirstCode(line, i, u'/');
            ++i;
            continue;
        }
        if (!IsDigit(c) && confidence == 0 && 3 * w < 2 * W && 2 * h <= H) {
            SetFirstCode(line, i, u'/');
            ++i;
            continue;
        }
        if (c == u'直' && i < 8) {
            int end = i + 1;
            while (end < n && Code(line, end) > 255) ++end;
            if (end - i - 1 >= 2) {
                EraseChars(line, i, end - i);
                continue;
            }
        }
        if (i >= 8 && n - 1 - i >= 8 && SecondNumberStartsAt(line, i, averageGap, largestGap)) {
            const int cut = CharBox(line, i).left;
            added.push_back(SplitOffRecord(record, kFieldPhone, cut, LineWidth(line)));
            KeepColumns(record.secondaryLine, 0, cut);
            break;
        }
        ++i;
    }
}

bool IsPhoneRepairLeftAlone(uint16_t c) { return IsChineseExtraChar(c); }

const DigitRepairRules kPhoneRepair = {
    u"COo", kZeroConfidence, u"I]ilt", /*skipDigits=*/false, IsPhoneRepairLeftAlone,
    /*thinLimitFromHeight=*/false, /*mergeBracketPairAlways=*/false, /*splitNeedsAspect=*/true,
    /*resumeBeforeSplit=*/false,
};

// Cuts a text that holds several numbers at its wide gaps: a ' ' goes into
// a gap of 1.5 character widths between digits, and a gap far wider than
// the others so far ends the text when what follows is no number (more
// other characters than digits): an extension or a second number after a
// wide gap stays.
void SeparateAtWideGaps(LineRecognition &line, int W) {
    const int n = CharCount(line);
    long sum = 0;
    int counted = 0, lastSplit = 0;
    std::vector<int> spaces;
    int cut = n;
    for (int i = 1; i < n; ++i) {
        const int gap = GapBefore(line, i);
        if (i >= 6) {
            if (IsDigit(Code(line, i - 1)) && IsDigit(Code(line, i)) && 2 * gap >= 3 * W &&
                i - lastSplit >= 3) {
                spaces.push_back(i);
                lastSplit = i;
            } else if (counted > 0 && gap > W && gap * static_cast<long>(counted) > 2 * sum) {
                int digits = 0;
                for (int k = i; k < n; ++k) digits += IsDigit(Code(line, k));
                if (2 * digits < n - i) {
                    cut = i;
                    break;
                }
            }
        }
        sum += gap;
        ++counted;
    }
    EraseChars(line, cut, n - cut);
    for (auto it = spaces.rbegin(); it != spaces.rend(); ++it) InsertSeparator(line, *it, u' ');
}

// Length of a country code 86 at `at` (with its '+' or "00", closing
// bracket and the separator after it); 0 when there is none. A bare "86" in
// front of digits counts only when a full national number follows it.
int CountryCodeLength(const LineRecognition &line, int at, int end) {
    int k = at;
    bool marked = false;
    if (Code(line, k) == u'+') {
        ++k;
        marked = true;
    } else if (StartsWith(line, k, u"00")) {
        k += 2;
        marked = true;
    }
    if (!StartsWith(line, k, u"86")) return 0;
    k += 2;
    if (Code(line, k) == u')') {
        ++k;
        marked = true;
    }
    if (Code(line, k) == u' ' || Code(line, k) == u'-') {
        ++k;
        marked = true;
    }
    if (!marked) {
        int digits = 0;
        for (int i = k; i < end; ++i) digits += IsDigit(Code(line, i));
        marked = digits >= 10;
    }
    return marked ? k - at : 0;
}

// The area code at `at`, repaired: a misread 1 inside "010", a dropped
// leading 0 (not after a country code, where the trunk 0 is not written),
// 'O' for 0. Returns its length, 0 when the text there is no number.
int AreaCodeAt(LineRecognition &line, int at, int end, bool afterCountryCode) {
    if (end - at <= 10) return 0;
    // A plausible landline: an area code (its 0 perhaps lost) and a local
    // number of seven or eight digits make ten digits at least before an
    // extension (a separator after seven digits or more, or an extension
    // word). Eight-digit numbers with an extension are no landline of this
    // kind.
    int digits = 0, run = 0;
    for (int k = at; k < end; ++k) {
        const uint16_t c = Code(line, k);
        if (IsDigit(c) || c == u'O') {
            ++digits;
            ++run;
            continue;
        }
        const bool word = IsPhoneExtraChar(c) && c != u'(' && c != u')' && c != u'/';
        if (word || ((c == u'-' || c == u' ' || c == u'/') &&
                     CPhoneNumberSplitter::OpensExtension(static_cast<size_t>(run))))
            break;
        run = 0;
    }
    if (digits < (afterCountryCode ? 9 : 10)) return 0;
    if (Code(line, at) == u'O') SetFirstCode(line, at, u'0');
    // "0?0": the middle character of 010 misread.
    if (Code(line, at) == u'0' && Code(line, at + 2) == u'0') {
        const uint16_t middle = Code(line, at + 1);
        if ((!IsDigit(middle) || middle == u'7') &&
            (HasCandidate(line, at + 1, u'1', kMatchCandidates) ||
             HasCandidate(line, at + 1, u'7', kMatchCandidates) ||
             HasCandidate(line, at + 1, u']', kMatchCandidates)))
            SetFirstCode(line, at + 1, u'1');
    }
    const uint16_t first = Code(line, at);
    int length;
    if (afterCountryCode) {
        length = (first == u'1' || first == u'2') ? 2 : 3;
    } else if (first == u'0') {
        const uint16_t second = Code(line, at + 1);
        length = (second == u'1' || second == u'2') ? 3 : 4;
    } else {
        InsertCharCopy(line, at, at);
        SetFirstCode(line, at, u'0');
        SetCharBox(line, at, PixelRect{CharBox(line, at).left, CharBox(line, at).top,
                                        CharBox(line, at).left, CharBox(line, at).bottom});
        length = (first == u'1' || first == u'2') ? 3 : 4;
    }
    // 01x is 010 read wrongly; a third character that cannot be a 0 (no 0
    // among its readings) belongs to another country's trunk code (01223).
    const int lead = afterCountryCode ? 0 : 1;
    const int third = at + lead + 1;
    if (Code(line, at + lead) == u'1' && length > lead + 1 &&
        (!IsDigit(Code(line, third)) || HasCandidate(line, third, u'0', kMatchCandidates)))
        SetFirstCode(line, third, u'0');
    return length;
}

// Length of the longest run of digits in [from, to), runs broken by other
// characters and by gaps wider than `W`.
int LongestDigitRun(const LineRecognition &line, int from, int to, int W) {
    int best = 0, run = 0;
    for (int i = from; i < to; ++i) {
        if (!IsDigit(Code(line, i)) || (run > 0 && GapBefore(line, i) > W)) run = 0;
        if (IsDigit(Code(line, i))) best = std::max(best, ++run);
    }
    return best;
}

// Formats the number in [start, end) (end: index of the ' ' after it, or the
// text length). Returns the end of the number after the changes.
int FormatOneLandline(LineRecognition &line, int start, int end, int W) {
    int p = start;
    const bool bracket = Code(line, p) == u'(';
    if (bracket) ++p;
    const int country = CountryCodeLength(line, p, end);
    p += country;
    const int before = CharCount(line);
    const int codeLength = AreaCodeAt(line, p, end, country > 0);
    end += CharCount(line) - before;
    int q = p;
    KXString code;
    if (codeLength > 0) {
        code = TextOf(line, p, p + codeLength);
        if (country > 0) code.insert(code.begin(), u'0');
        if (bracket && country == 0) {
            // The area code is written as "code-number": its bracket goes.
            EraseChars(line, start, 1);
            --p;
            --end;
        }
        q = p + codeLength;
        if (q < end) {
            const uint16_t c = Code(line, q);
            if (c == u' ' || c == u')' || c == u'.' || c == u'/') {
                SetFirstCode(line, q, u'-');
            } else if (IsDigit(c)) {
                InsertSeparator(line, q, u'-');
                ++end;
            } else if (GapBefore(line, q) < W) {
                SetFirstCode(line, q, u'-');
            } else {
                InsertSeparator(line, q, u'-');
                ++end;
            }
            ++q;
        }
    }
    int local = LocalNumberLength(code);
    if (local == kLocalLengthFromText)
        local = LongestDigitRun(line, q, end, W) == kShortLocalNumber ? kShortLocalNumber
                                                                       : kLongLocalNumber;

    // The local number: its inner dashes and spaces go.
    int r = q, counted = 0;
    while (r < end && counted < local) {
        const uint16_t c = Code(line, r);
        if (c == u'-' || c == u' ') {
            EraseChars(line, r, 1);
            --end;
            continue;
        }
        if (IsPhoneExtraChar(c) || c == u'≠') break;
        ++counted;
        ++r;
    }
    if (r < end && (Code(line, r) == u')' || Code(line, r) == u'≠')) SetFirstCode(line, r, u'/');

    // A second full number after '/' ("0512-81273429/0512-66411740") is
    // formatted on its own; the slash stays to part the two.
    if (r < end && Code(line, r) == u'/') {
        size_t digitsAfter = 0;
        for (int j = r + 1; j < end; ++j) digitsAfter += IsDigit(Code(line, j)) ? 1 : 0;
        if (CPhoneNumberSplitter::OpensExtension(digitsAfter)) return r;
    }

    // An extension after '/': the number runs on to its end.
    if (r < end && Code(line, r) == u'/' && r + 1 < end) {
        const uint16_t marker = Code(line, r + 1);
        if (Contains(kExtensionMisreads, marker)) SetFirstCode(line, r + 1, u'-');
        if (Contains(kExtensionMarkers, marker) || Contains(kExtensionMisreads, marker)) return end;
    }

    // A long tail is a second number when a wide gap sets it off.
    if (end - r > 8) {
        int widest = -1, at = -1;
        for (int j = r + 1; j < end; ++j) {
            const int gap = GapBefore(line, j);
            if (gap > widest && IsDigit(Code(line, j - 1)) && IsDigit(Code(line, j))) {
                widest = gap;
                at = j;
            }
        }
        if (at > 0 && widest >= W) {
            InsertSeparator(line, at, u' ');
            return at;
        }
    }
    return end;
}

// A Chinese landline: area code, '-', local number, for each number of the
// text.
void FormatLandline(LineRecognition &line) {
    const int W = AverageCharSize(line).first;
    if (CharCount(line) > kSeveralNumbersLength) SeparateAtWideGaps(line, W);
    // Every pass moves on past one number; the cap only guards against a
    // pass that would not.
    constexpr int kMaxPasses = 500;
    int start = 0;
    for (int guard = 0; start < CharCount(line) && guard < kMaxPasses; ++guard) {
        int end = start;
        while (end < CharCount(line) && Code(line, end) != u' ') ++end;
        end = FormatOneLandline(line, start, end, W);
        start = end + 1;
    }
}

// A 400/800 service number: its inner separators go.
void FormatServiceNumber(LineRecognition &line) {
    if (CharCount(line) > kSeveralNumbersLength) SeparateAtWideGaps(line, AverageCharSize(line).first);
    for (int i = std::min(CharCount(line) - 1, 9); i >= 3; --i) {
        const uint16_t c = Code(line, i);
        if (c == u' ' || c == u'-' || c == u'.') EraseChars(line, i, 1);
    }
    if (CharCount(line) == 12)
        for (int i = 0; i < CharCount(line); ++i)
            if (Code(line, i) == u')') SetFirstCode(line, i, u'1');
}

// Separators: doubled ones merge; an area-code separator and an extension
// separator become '-', a separator between two full numbers ' '.
void NormaliseSeparators(LineRecognition &line) {
    if (CharCount(line) <= 7) return;
    for (int i = 0; i + 1 < CharCount(line);) {
        const uint16_t c = Code(line, i), next = Code(line, i + 1);
        if ((c == u'/' && next == u'-') || (c == u' ' && (next == u'-' || next == u'/'))) {
            EraseChars(line, i, 1);
            continue;
        }
        if (c == u'-' && (next == u'-' || next == u' ')) {
            EraseChars(line, i + 1, 1);
            continue;
        }
        ++i;
    }
    std::vector<int> at;
    for (int i = 0; i < CharCount(line); ++i)
        if (IsSeparator(Code(line, i))) at.push_back(i);
    const int n = CharCount(line), count = static_cast<int>(at.size());
    auto before = [&](int k) { return k == 0 ? at[0] : at[k] - at[k - 1] - 1; };
    auto after = [&](int k) { return (k + 1 < count ? at[k + 1] : n) - at[k] - 1; };
    int areaSeparator = -1, extensionSeparator = -1;
    for (int k = 0; k < count; ++k)
        if (before(k) <= 4) {
            areaSeparator = k;
            break;
        }
    for (int k = count - 1; k >= 0; --k) {
        const int t = after(k);
        if (CPhoneNumberSplitter::OpensExtension(static_cast<size_t>(before(k))) && t + 1 >= 1 &&
            t + 1 <= 5) {
            extensionSeparator = k;
            break;
        }
    }
    for (int k = 0; k < count; ++k) {
        const int i = at[k];
        const uint16_t c = Code(line, i);
        const int d = before(k), t = after(k);
        if ((k == areaSeparator || k == extensionSeparator) && c != u'/') {
            SetFirstCode(line, i, u'-');
        } else if (d > 6 && t >= 7) {
            SetFirstCode(line, i, u' ');
        } else if (c == u'/' && d <= 5 && t >= 7) {
            SetFirstCode(line, i, u' ');
        }
    }
}

// The last word on the characters: few enough strays become digits and the
// number is kept; too many, and the line was no number. A leading '+' (the
// country-code mark) stays. What still reads as no part of a number is cut
// from the front (a label that was not recognised as one); anywhere else it
// drops the number rather than report it half-cleaned.
bool SettleNumberChars(LineRecognition &line) {
    const int n = CharCount(line);
    auto stray = [&](int i) {
        const uint16_t c = Code(line, i);
        return !IsNumberChar(c) && !(i == 0 && c == u'+');
    };
    int strays = 0;
    for (int i = 0; i < n; ++i) strays += stray(i);
    if (strays >= std::min(5, n / 2)) return false;
    for (int i = 0; i < n; ++i)
        if (stray(i)) ForceDigit(line, i);
    while (CharCount(line) > 0 && !IsDigit(Code(line, CharCount(line) - 1)))
        EraseChars(line, CharCount(line) - 1, 1);
    int lead = 0;
    while (lead < CharCount(line) && !IsDigit(Code(line, lead)) && Code(line, lead) != u'+' &&
           Code(line, lead) != u'(')
        ++lead;
    EraseChars(line, 0, lead);
    bool digit = false;
    for (int i = 0; i < CharCount(line); ++i) {
        const uint16_t c = Code(line, i);
        digit = digit || IsDigit(c);
        if (!IsNumberChar(c) && !IsPhoneExtraChar(c) && !(i == 0 && c == u'+')) return false;
    }
    return digit;
}

// Two full numbers left in one text, apart at a space or a slash: the
// second becomes a record of the same field, so that each number is reported
// on its own. (A short alternative after a slash is no full number.)
void SplitOffSecondNumber(FieldRecord &record, std::vector<FieldRecord> &added) {
    const LineRecognition &line = record.secondaryLine.recognition;
    const int n = CharCount(line);
    int before = 0;
    for (int i = 0; i < n; ++i) {
        const uint16_t c = Code(line, i);
        if (c != u' ' && c != u'/') {
            before += IsDigit(c);
            continue;
        }
        int after = 0;
        for (int k = i + 1; k < n && Code(line, k) != u' ' && Code(line, k) != u'/'; ++k)
            after += IsDigit(Code(line, k));
        if (CPhoneNumberSplitter::OpensExtension(static_cast<size_t>(before)) &&
            CPhoneNumberSplitter::OpensExtension(static_cast<size_t>(after)) && i + 1 < n) {
            const int cut = CharBox(line, i + 1).left;
            const int keep = CharBox(line, i).left;
            added.push_back(SplitOffRecord(record, record.fieldType, cut, LineWidth(line)));
            KeepColumns(record.secondaryLine, 0, std::max(keep, 1));
            return;
        }
        before = 0;
    }
}

// "+86-10-2270-6257 / +86-10-8087-0262": a second number that brings its
// own country code, after a slash or a gap, is a record of its own; the
// record keeps the first. True when one was split off.
constexpr int kMinFullNumberDigits = 7;

bool SplitOffNumberWithCountryCode(FieldRecord &record, std::vector<FieldRecord> &added) {
    const LineRecognition &line = record.secondaryLine.recognition;
    const int n = CharCount(line);
    int before = 0;
    for (int i = 1; i + 1 < n; ++i) {
        before += IsDigit(Code(line, i - 1));
        if (Code(line, i) != u'+' || before < kMinFullNumberDigits) continue;
        int after = 0;
        for (int k = i + 1; k < n; ++k) after += IsDigit(Code(line, k));
        if (after < kMinFullNumberDigits) return false;
        const int slash = Code(line, i - 1) == u'/' ? i - 1 : i;
        added.push_back(SplitOffRecord(record, record.fieldType, CharBox(line, i).left, LineWidth(line)));
        KeepColumns(record.secondaryLine, 0, std::max(CharBox(line, slash).left, 1));
        return true;
    }
    return false;
}

// North American groups printed with dots ("206.391.3002"): the dots are
// the number's separators, not stops or slashes.
void DashDottedGroups(LineRecognition &line) {
    const int n = CharCount(line);
    const auto digits = [&](int from, int count) {
        for (int k = 0; k < count; ++k)
            if (from + k >= n || !IsDigit(Code(line, from + k))) return false;
        return true;
    };
    for (int i = 0; i + 12 <= n; ++i) {
        if (i > 0 && IsDigit(Code(line, i - 1))) continue;
        if (!digits(i, 3) || Code(line, i + 3) != u'.' || !digits(i + 4, 3) || Code(line, i + 7) != u'.' ||
            !digits(i + 8, 4) || (i + 12 < n && IsDigit(Code(line, i + 12))))
            continue;
        SetFirstCode(line, i + 3, u'-');
        SetFirstCode(line, i + 7, u'-');
        i += 11;
    }
}

// The cleanup of a number record: kept or dropped, with the records split
// off its line.
FieldCleanup NumberCleanup(bool keep, std::vector<FieldRecord> split) {
    FieldCleanup cleanup = keep ? FieldCleanup::Keep() : FieldCleanup::Drop();
    cleanup.split = std::move(split);
    return cleanup;
}

// ---- Mobile clean-up steps -------------------------------------------------

bool IsMobileShape(const LineRecognition &line) {
    const int n = CharCount(line);
    for (int i = 0; i <= 2 && i + 1 < n; ++i)
        if (StartsWith(line, i, u"86")) return true;
    for (int i = 0; i <= 2 && i + 1 < n; ++i)
        if (Code(line, i) == u'1' && IsMobileSecondDigit(Code(line, i + 1))) return true;
    return false;
}

// Takes a Chinese country code in front of a mobile number ("+86", "0086",
// "86", bracketed or followed by a separator) off the line into
// `countryCode` (its '+' and digits only, with their boxes).
void TakeCountryCode(LineRecognition &line, LineRecognition &countryCode) {
    const int n = CharCount(line);
    for (int at = 0; at + 1 < n; ++at) {
        if (!StartsWith(line, at, u"86")) continue;
        int end = at + 2;
        if (Code(line, end) == u')' || Code(line, end) == u'-' || Code(line, end) == u' ' ||
            Code(line, end) == u'.')
            ++end;
        const uint16_t one = Code(line, end);  // the mobile number's 1, maybe misread
        if ((one != u'1' && one != u'l' && one != u'I' && one != u']' && one != u'|') ||
            n - end < kMobileDigits)
            continue;
        int begin = at;
        if (begin >= 2 && StartsWith(line, begin - 2, u"00")) begin -= 2;
        else if (begin >= 1 && Code(line, begin - 1) == u'+') begin -= 1;
        if (begin >= 1 && Code(line, begin - 1) == u'(') --begin;
        for (int i = begin; i < at + 2; ++i)
            if (Code(line, i) != u'(')
                InsertChar(countryCode, CharCount(countryCode), CharBox(line, i), CharResultAt(line, i),
                           CharChoice{});
        // The number starts with its country code: what stands before it is
        // the label.
        EraseChars(line, 0, end);
        return;
    }
}

// Another country's number on a number line: letters that stand for digits
// become digits; a leading '+', brackets, dots, dashes and spaces stay.
// False when anything else is left, or no digit.
bool SettleForeignNumber(LineRecognition &line) {
    auto kept = [](uint16_t c, int i) {
        return IsNumberChar(c) || c == u'.' || c == u'(' || c == u')' || (i == 0 && c == u'+');
    };
    for (int i = 0; i < CharCount(line); ++i)
        if (!kept(Code(line, i), i)) ForceDigit(line, i);
    while (CharCount(line) > 0 && !IsDigit(Code(line, CharCount(line) - 1)))
        EraseChars(line, CharCount(line) - 1, 1);
    bool digit = false;
    for (int i = 0; i < CharCount(line); ++i) {
        if (!kept(Code(line, i), i)) return false;
        digit = digit || IsDigit(Code(line, i));
    }
    return digit;
}

// A mobile number's last eleven characters, read as digits from a first '1',
// are the number: whatever stands before them goes.
bool CutToTrailingNumber(LineRecognition &line) {
    const int n = CharCount(line);
    if (n - kMobileDigits > kMaxLeadBeforeMobile) return false;
    const int at = n - kMobileDigits;
    if (!HasCandidate(line, at, u'1', kMatchCandidates)) return false;
    LineRecognition trial = line;
    SetFirstCode(trial, at, u'1');
    for (int i = at + 1; i < n; ++i) {
        ForceDigit(trial, i);
        if (!IsDigit(Code(trial, i))) return false;
    }
    line = std::move(trial);
    EraseChars(line, 0, at);
    return true;
}

// Strays of a mobile number: flat strokes, slashes, dots, an inserted
// bracketed part; other characters become digits.
void CleanMobileChars(LineRecognition &line) {
    for (int i = 0; i < CharCount(line);) {
        const uint16_t c = Code(line, i);
        const PixelRect box = CharBox(line, i);
        const int w = box.Width(), h = std::max(box.Height(), 1);
        const bool flat = 10L * w >= 19L * h;
        const bool wideStroke = (c == u'-' || c == u'.') && 10L * w > 12L * h;
        // Stops, and the quotes and middle dots that specks read as.
        const bool mark = c == u'.' || c == u',' || c == u'\'' || c == u'`' || c == u'’' ||
                          c == u'‘' || c == u'·';
        const bool dot = mark && box.Width() < 16 && box.Height() < 16;
        if (flat || c == u'/' || wideStroke || dot) {
            EraseChars(line, i, 1);
            continue;
        }
        ++i;
    }
    for (int i = 0; i < CharCount(line); ++i) {
        if (Code(line, i) != u'(') continue;
        if (Code(line, i + 1) == u')') {
            EraseChars(line, i + 1, 1);
            SetFirstCode(line, i, u'0');
            continue;
        }
        if (Code(line, i + 4) == u')') {
            EraseChars(line, i + 4, 1);
            EraseChars(line, i, 1);
            --i;
            continue;
        }
        if (i > 5)
            for (int k = 2; k <= 10 && i + k < CharCount(line); ++k)
                if (Code(line, i + k) == u')') {
                    EraseChars(line, i, k + 1);
                    --i;
                    break;
                }
    }
    for (int i = 0; i < CharCount(line); ++i)
        if (!IsDigit(Code(line, i))) ForceDigit(line, i);
    if (CharCount(line) > kMobileDigits)
        for (int i = 0; i + 1 < CharCount(line); ++i) {
            const uint16_t c = Code(line, i), next = Code(line, i + 1);
            if ((c == u'1' || c == u'l') && IsMobileSecondDigit(next)) {
                EraseChars(line, 0, i);
                break;
            }
        }
}

}  // namespace

// ---- Public operations -----------------------------------------------------

bool IsPhoneExtraChar(uint16_t code) { return code != 0 && Contains(kPhoneExtraChars, code); }

int LocalNumberLength(const KXString &areaCode) {
    if (areaCode.empty()) return kShortLocalNumber;
    if (areaCode.size() >= 4) {
        for (const KXChar *entry : kEstimatedAreaCodes)
            if (areaCode == entry) return kLocalLengthFromText;
        return kShortLocalNumber;
    }
    for (const KXChar *entry : kEightDigitAreaCodes)
        if (areaCode == entry) return kLongLocalNumber;
    return kLocalLengthFromText;
}

PhoneText ClassifyPhoneText(LineRecognition &line) {
    const int n = CharCount(line);
    // No room for an area code in front of the longest local number.
    if (n <= kLongLocalNumber) return PhoneText::kOther;
    auto c = [&](int i) { return Code(line, i); };
    auto digit = [&](int i) { return IsDigit(c(i)); };
    for (int i = 0; i + 1 < n; ++i)
        if (c(i) == u'8' && c(i + 1) == u'6') {
            if (i <= 1 || (i == 2 && !digit(1))) return PhoneText::kLandline;
            break;
        }
    if (c(0) == u'(' && c(1) == u'8' && !digit(2) && c(3) >= u'0' && c(3) <= u'2')
        return PhoneText::kLandline;
    if (c(0) == u'(') {
        if ((c(1) == u'0' && c(2) >= u'2' && c(2) <= u'9' && digit(3)) || StartsWith(line, 0, u"(010"))
            return PhoneText::kLandline;
        if (c(1) == u'1' && c(2) == u'0') return PhoneText::kLandline;
        if (c(1) == u'2' && digit(2)) return PhoneText::kLandline;
        if (c(4) == u')') {
            if (StartsWith(line, 0, u"(852") || StartsWith(line, 0, u"(853"))
                return PhoneText::kOther;
            if (!digit(1) || !digit(2)) return PhoneText::kOther;
            return digit(3) ? PhoneText::kLandline : PhoneText::kOther;
        }
    }
    if (c(0) == u'0' && ((c(1) >= u'2' && c(1) <= u'9' && digit(2)) || StartsWith(line, 0, u"010")))
        return PhoneText::kLandline;
    if (c(0) == u'1' && c(1) == u'0') return PhoneText::kLandline;
    if (c(0) == u'2' && digit(1) && !digit(2)) return PhoneText::kLandline;
    if ((c(0) == u'3' || c(0) == u'5' || c(0) == u'6' || c(0) == u'7' || c(0) == u'9') &&
        c(3) == u'-') {
        if (StartsWith(line, 0, u"852") || StartsWith(line, 0, u"853")) return PhoneText::kOther;
        return digit(0) && digit(1) && digit(2) ? PhoneText::kLandline : PhoneText::kOther;
    }
    if ((c(0) == u'4' || c(0) == u'8') && c(1) == u'0' && c(2) == u'0')
        return PhoneText::kServiceNumber;
    int firstOther = -1;
    for (int i = 0; i < 7 && i < n; ++i)
        if (!digit(i)) {
            firstOther = i;
            break;
        }
    if (firstOther < 0) return PhoneText::kLandline;
    if (c(firstOther) != u'-' || (firstOther != 3 && firstOther != 4)) return PhoneText::kOther;
    if ((c(0) == u'0' && c(1) != u'0') || (c(1) == u'0' && c(2) != u'0') ||
        StartsWith(line, 0, u"0086")) {
        SetFirstCode(line, 0, u'0');
        return PhoneText::kLandline;
    }
    if (n == 9) {
        for (int i = 0; i < n; ++i)
            if (i != firstOther && !digit(i)) return PhoneText::kOther;
        return PhoneText::kLandline;
    }
    return PhoneText::kOther;
}

bool IsPhonePictogram(const CRawImage &image, const PixelRect &box) {
    const PictogramMeasures m = MeasurePictogram(image, box);
    const int A = m.aspect, B = m.whole, F = m.frame, T = m.top, Bo = m.bottom;
    const int LR = std::abs(m.left - m.right);
    const int TL = m.topLeft, TR = m.topRight, BL = m.bottomLeft, BR = m.bottomRight;
    const int TM = m.topMiddle, BM = m.bottomMiddle;
    if (A < 60 || A > 180 || m.width < 10 || m.height < 10) return false;
    return (A >= 91 && A <= 109 && F > 90 && B >= 61 && B <= 94) ||
           (TL > 80 && BR > 60 && TR < 10 && BL < 10) ||
           (A > 90 && A < 110 && T > 50 && B >= 41 && B <= 94 && LR < 4) ||
           (A > 90 && A < 110 && TM > 80 && BM > 80 && B >= 61 && B <= 94) ||
           (A > 120 && A < 180 && T > 50 && BM > 80 && B >= 51 && B <= 94 && LR < 3) ||
           (A > 120 && A < 180 && T > 70 && BM > 60 && B >= 41 && B <= 94) ||
           (A >= 131 && A <= 149 && TM > 80 && BM > 70 && B >= 61 && B <= 94 && LR < 3) ||
           (A > 90 && A < 110 && Bo > 90 && T < 40 && B >= 61 && B <= 94) ||
           (A > 90 && A < 110 && m.ring > 60 && B >= 31 && B <= 49) ||
           (A >= 86 && A <= 114 && TM > 50 && Bo > 70 && B >= 51 && B <= 94 && LR < 5) ||
           (A >= 91 && A <= 109 && TL > 60 && BM > 75 && B >= 26 && B <= 69) ||
           // A disc with the handset cut out of its left half.
           (A >= 85 && A <= 118 && B >= 50 && B <= 75 && m.right - m.left >= 12 && TM >= 65 &&
            BM >= 65);
}

bool IsMobilePictogram(const CRawImage &image, const PixelRect &box) {
    if (image.IsEmpty() || (image.bitsPerPixel != 1 && image.bitsPerPixel != 8)) return false;
    auto black = [&](int x, int y) {
        return image.bitsPerPixel == 1 ? image.GetBit(x, y) : image.rows[y][x] < 128;
    };
    int l = std::max(box.left, 0), t = std::max(box.top, 0);
    int r = std::min(box.right, image.width) - 1, b = std::min(box.bottom, image.height) - 1;
    // The ink's own box.
    int il = r + 1, ir = l - 1, it = b + 1, ib = t - 1;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            if (black(x, y)) {
                il = std::min(il, x), ir = std::max(ir, x);
                it = std::min(it, y), ib = std::max(ib, y);
            }
    const int w = ir - il + 1, h = ib - it + 1;
    if (w <= 0 || h < kMinPictogramHeight) return false;
    if (100 * w < 40 * h || 100 * w > 85 * h) return false;
    // Both sides inked on most rows; a bar across the top and the bottom;
    // an empty middle.
    int sided = 0;
    for (int y = it; y <= ib; ++y) {
        bool leftInk = false, rightInk = false;
        for (int x = il; x <= ir; ++x) {
            if (!black(x, y)) continue;
            leftInk = leftInk || x - il < (w + 3) / 4;
            rightInk = rightInk || ir - x < (w + 3) / 4;
        }
        sided += leftInk && rightInk;
    }
    auto barAcross = [&](int from, int to) {
        int best = 0;
        for (int y = from; y <= to; ++y) {
            int inked = 0;
            for (int x = il; x <= ir; ++x) inked += black(x, y);
            best = std::max(best, inked);
        }
        return 100 * best >= 70 * w;
    };
    const int band = std::max(1, h / 8);
    int middleInk = 0, middleAll = 0;
    for (int y = it + h / 4; y <= ib - h / 4; ++y)
        for (int x = il + w / 3; x <= ir - w / 3; ++x) {
            middleInk += black(x, y);
            ++middleAll;
        }
    return 100 * sided >= 75 * h && barAcross(it, it + band - 1) && barAcross(ib - band + 1, ib) &&
           middleAll > 0 && 100 * middleInk <= 15 * middleAll;
}

void CPhone::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    AppendKeywords(list, kPhoneKeywords, languageMode);
}

void CMobilePhone::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    AppendKeywords(list, kMobileKeywords, languageMode);
}

void CFax::BuildKeywords(std::vector<FieldKeyword> &list) {
    list.clear();
    AppendKeywords(list, kFaxKeywords, languageMode);
}

int CPhone::CharConfidence(const LineRecognition &line, int charIndex) {
    if (charIndex < 0 || charIndex >= CharCount(line)) return 0;
    const PixelRect box = CharBox(line, charIndex);
    const int confidence = ConfidenceAt(line, charIndex);
    // A flat wide piece is a dash (the caller writes it as one).
    if (box.Height() >= 2 && 100L * box.Width() / box.Height() >= 150)
        return std::max(confidence, kCutDashConfidence);
    const uint16_t c = FirstCode(line, charIndex);
    if (!IsDigit(c) && c != u'-' && !IsPhoneExtraChar(c)) return 0;
    return confidence;
}

FieldCleanup CPhone::PostProcessField(RecordSpan records, int first, int last) {
    if (first != last) return FieldCleanup::Drop();
    if (!CFieldBase::PostProcessField(records, first, last).Kept()) return FieldCleanup::Drop();
    FieldRecord &record = records[static_cast<size_t>(first)];
    LineRecognition &line = record.secondaryLine.recognition;
    if (CharCount(line) == 0) return FieldCleanup::Drop();
    std::vector<FieldRecord> added;

    // A number behind a mobile's pictogram is read again as a mobile number,
    // without the pictogram.
    if (record.fieldType == kFieldPhone && StartsWithMobilePictogram(line)) {
        const int from = std::max(CharBox(line, 1).left - kMobileRegionMargin, CharBox(line, 0).right);
        added.push_back(SplitOffRecord(record, kFieldMobile, std::max(from, 0), LineWidth(line)));
        return NumberCleanup(false, std::move(added));
    }
    RemovePictogram(line);
    RemoveSetApartMark(line);
    DashDottedGroups(line);
    const bool foreign = IsForeignNumber(line) || PlanSaysForeign(*this, line);
    const std::pair<int, int> gaps = CharGaps(line);
    if (!foreign && SplitOffMobile(record, gaps.first, gaps.second, added))
        return NumberCleanup(false, std::move(added));
    // Before the stops are cleaned: the full stop of "ext." is part of the word.
    MarkExtensionWords(line);
    CleanSymbols(record, gaps.first, gaps.second, added);

    const uint16_t c0 = FirstCode(line, 0), c1 = FirstCode(line, 1);
    if (!((c0 == u'+' || IsDigit(c0)) && IsDigit(c1))) {
        StripNumberLabel(*this, record);
        DropWordLabel(line);
    }

    SplitOffNumberWithCountryCode(record, added);
    RepairDigitChars(line, *this, kPhoneRepair);
    DashFlatWideChars(line);

    const PhoneText kind =
        foreign || IsForeignNumber(line) ? PhoneText::kOther : ClassifyPhoneText(line);
    if (kind == PhoneText::kLandline) FormatLandline(line);
    else if (kind == PhoneText::kServiceNumber) FormatServiceNumber(line);
    NormaliseSeparators(line);
    const bool settled = SettleNumberChars(line);
    if (settled) DropDoubledTrunkZero(*this, line);
    if (settled) SplitOffSecondNumber(record, added);
    return NumberCleanup(settled, std::move(added));
}

FieldCleanup CMobilePhone::PostProcessField(RecordSpan records, int first, int last) {
    if (first != last) return FieldCleanup::Drop();
    if (!CFieldBase::PostProcessField(records, first, last).Kept()) return FieldCleanup::Drop();
    FieldRecord &record = records[static_cast<size_t>(first)];
    LineRecognition &line = record.secondaryLine.recognition;
    if (CharCount(line) == 0) return FieldCleanup::Drop();

    if (StartsWithMobilePictogram(line)) EraseChars(line, 0, 1);
    RemoveSetApartMark(line);
    // No number starts with a stop or a colon: one left in front is the end
    // of a label.
    while (CharCount(line) > 0 && (IsStop(Code(line, 0)) || IsLabelColon(Code(line, 0))))
        EraseChars(line, 0, 1);
    // Another country's number: label off, letters to digits, nothing cut.
    if (IsForeignNumber(line) || PlanSaysForeign(*this, line)) {
        StripNumberLabel(*this, record);
        return SettleForeignNumber(line) ? FieldCleanup::Keep() : FieldCleanup::Drop();
    }
    // The country code is kept as printed and put back in front of the
    // eleven digits once they are clean.
    LineRecognition countryCode;
    TakeCountryCode(line, countryCode);

    const bool startsWithDigits = IsDigit(FirstCode(line, 0)) && IsDigit(FirstCode(line, 1));
    if (startsWithDigits || CharCount(line) <= kMobileDigits || !CutToTrailingNumber(line)) {
        StripNumberLabel(*this, record);
    }
    // One or two stray characters in front of a Chinese mobile number (a
    // pictogram read as 0) go.
    const int n0 = CharCount(line);
    if (n0 > kMobileDigits && n0 <= kMobileDigits + 2 && IsChineseMobile(line, n0 - kMobileDigits))
        EraseChars(line, 0, n0 - kMobileDigits);
    // Chinese mobile numbers begin with 1: a number that begins with another
    // digit is some other country's and keeps its digits.
    const bool otherDigit = IsDigit(Code(line, 0)) && Code(line, 0) != u'1';
    if (CharCount(countryCode) == 0 && (otherDigit || IsForeignNumber(line)))
        return SettleForeignNumber(line) ? FieldCleanup::Keep() : FieldCleanup::Drop();

    if (CharCount(line) >= kMobileDigits && IsMobileShape(line)) CleanMobileChars(line);

    std::vector<FieldRecord> added;
    const int n = CharCount(line);
    if ((n > kMobileDigits && n <= kMobileDigits + kMaxMobileTail) || n == kTwoMobilesOneShort) {
        EraseChars(line, kMobileDigits, n - kMobileDigits);
    } else if (n >= 2 * kMobileDigits) {
        // Several numbers: each further '1' with ten characters after it
        // starts one. (Two numbers whose separator was taken out above are
        // exactly 22 characters long.)
        std::vector<int> starts;
        for (int i = kMobileDigits; i < n; ++i)
            if (FirstCode(line, i) == u'1' && n - 1 - i >= 10) {
                starts.push_back(i);
                i += kMobileDigits - 1;
            }
        // A further number keeps the country code printed in front of it.
        for (int &at : starts) {
            if (at >= 2 && StartsWith(line, at - 2, u"86")) at -= 2;
            if (at >= 1 && Code(line, at - 1) == u'+') at -= 1;
        }
        for (size_t k = 0; k < starts.size(); ++k) {
            const int from = CharBox(line, starts[k]).left;
            const int to = k + 1 < starts.size() ? CharBox(line, starts[k + 1]).left : LineWidth(line);
            added.push_back(SplitOffRecord(record, kFieldMobile, from, to));
        }
        if (!starts.empty()) KeepColumns(record.secondaryLine, 0, CharBox(line, starts[0]).left);
        for (int i = CharCount(line) - 1; i >= 0; --i)
            if (FirstCode(line, i) == u' ' || FirstCode(line, i) == u'-') EraseChars(line, i, 1);
        // A separator read as a digit stays behind the first number.
        if (!starts.empty() && CharCount(line) > kMobileDigits)
            EraseChars(line, kMobileDigits, CharCount(line) - kMobileDigits);
    }
    for (int i = 0; i < CharCount(line); ++i)
        if (!IsDigit(FirstCode(line, i))) ForceDigit(line, i);
    if (CharCount(line) == kMobileDigits) SetFirstCode(line, 0, u'1');

    // A character without a digit reading left in the number means the line
    // was no mobile number (or cannot be cleaned): it is dropped, never
    // reported half-cleaned.
    int strays = 0;
    for (int i = 0; i < CharCount(line); ++i) strays += !IsDigit(FirstCode(line, i));
    const bool clean = !(strays >= std::min(10, CharCount(line) / 2) || strays > 0);
    if (clean && CharCount(line) == kMobileDigits)
        for (int k = CharCount(countryCode) - 1; k >= 0; --k)
            InsertChar(line, 0, CharBox(countryCode, k), CharResultAt(countryCode, k), CharChoice{});
    return NumberCleanup(clean, std::move(added));
}

FieldCleanup CFax::PostProcessField(RecordSpan records, int first, int last) {
    if (!CFieldBase::PostProcessField(records, first, last).Kept()) return FieldCleanup::Drop();
    CPhone phone(languageMode);
    return phone.PostProcessField(records, first, last);
}

void RetypeMobileNumbers(std::vector<FieldRecord> &records, const CNumberPlan &plan) {
    for (FieldRecord &record : records) {
        if (record.fieldType != kFieldPhone) continue;
        if (plan.Judge(LineText(record.secondaryLine.recognition)).use == NumberUse::kMobile)
            record.fieldType = kFieldMobile;
    }
}
