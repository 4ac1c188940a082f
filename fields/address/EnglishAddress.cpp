/*
 * Reads English addresses: it strips a leading label, tells the country and finds the postcode,
 * and judges whether a line opens or continues an address. Every public function first narrows the
 * text to one byte per character, so a regex position is a character index. The country is decided
 * first. The country named last wins; otherwise postcode shapes are tried in a fixed order. The
 * postcode is then searched with that country's pattern. ContinuesEnglishAddress combines
 * character counts, a contact-line filter and these two lookups.
 */
#include "fields/address/EnglishAddress.h"

#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// One byte per character, so that regex positions are character indices;
// codes outside ASCII stand as DEL, which no pattern here matches.
std::string Narrow(const KXString &text) {
    std::string out;
    out.reserve(text.size());
    // Control characters such as tab also become DEL, so a \s in the patterns can only meet a
    // plain space.
    for (KXChar c : text) out.push_back(c < 0x7f && c >= 0x20 ? static_cast<char>(c) : '\x7f');
    return out;
}

// The last match of `pattern` in `text`, as the span of `group`.
TextSpan LastMatch(const std::string &text, const std::regex &pattern, int group) {
    TextSpan span;
    // Each match with the group taking part overwrites the span, so the last one is kept; with
    // none the span stays default-constructed.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        if (!(*it)[group].matched) continue;
        span.start = static_cast<int>(it->position(group));
        span.length = static_cast<int>(it->length(group));
    }
    return span;
}

const auto kIcase = std::regex::ECMAScript | std::regex::icase;

struct CountryName {
    const char *pattern;
    AddressCountry country;
};

// A country is named where its name closes a part of the address: it ends
// the text, comes before a comma, or before the postcode ("Singapore
// 079900"); a name inside a building's name ("China Resources Building")
// does not count.
const CountryName kCountryNames[] = {
    {"United States(?: of America)?|U\\.?S\\.?A\\.?", AddressCountry::kUnitedStates},
    {"Canada", AddressCountry::kCanada},
    {"United Kingdom|U\\.?K\\.?|Great Britain|England|Scotland|Wales|Northern Ireland",
     AddressCountry::kUnitedKingdom},
    {"Singapore", AddressCountry::kSingapore},
    {"Australia", AddressCountry::kAustralia},
    {"Germany|Deutschland|France", AddressCountry::kGermany},
    {"Austria|Switzerland|Schweiz|Suisse|Belgium|Belgique|Luxembourg|Denmark", AddressCountry::kFourDigitEU},
    {"(?:The )?Netherlands|Holland", AddressCountry::kNetherlands},
    {"Japan", AddressCountry::kJapan},
    {"China|P\\.?\\s?R\\.?\\s?C\\.?", AddressCountry::kChina},
    {"Hong Kong|H\\.?K\\.?(?:SAR)?|Kowloon", AddressCountry::kHongKong},
};

const std::regex &CountryPattern(size_t k) {
    // Built once, on the first call; index k follows kCountryNames.
    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> list;
        for (const CountryName &name : kCountryNames)
            list.emplace_back(std::string("(?:^|[^A-Za-z])(") + name.pattern + ")\\s*(?=$|,|\\s*\\d)", kIcase);
        return list;
    }();
    return patterns[k];
}

const std::regex kUsZip(
    "\\b(?:AL|AK|AZ|AR|CA|CO|CT|DE|DC|FL|GA|HI|ID|IL|IN|IA|KS|KY|LA|ME|MD|MA|MI|MN|MS|MO|MT|NE|NV|NH|NJ|"
    "NM|NY|NC|ND|OH|OK|OR|PA|RI|SC|SD|TN|TX|UT|VT|VA|WA|WV|WI|WY)\\.?\\s*(\\d(?: ?\\d){4}(?:-\\d{4})?)(?![\\d-])");
const std::regex kCanadaCode(
    "\\b(?:AB|BC|MB|NB|NL|NS|NT|NU|ON|PE|QC|SK|YT)\\s+([ABCEGHJ-NPRSTVXY]\\d[A-Z] ?\\d[A-Z]\\d)\\b");
const std::regex kUkPostcode("(?:^|[^A-Z0-9])([A-Z]{1,2}\\d[A-Z\\d]? ?\\d[ABD-HJLNP-UW-Z]{2})\\b");
// "Singapore (079900" matches: the bracket is optional and the six digits may be spaced.
const std::regex kSingaporeCode("Singapore\\s*\\(?(\\d(?: ?\\d){5})(?!\\d)", kIcase);
const std::regex kSixDigits("(?:^|[^\\d-])(\\d{6})(?![\\d-])");
const std::regex kAustraliaCode("\\b(?:NSW|VIC|QLD|SA|WA|TAS|ACT|NT)\\s+(\\d{4})(?!\\d)");
// In "D-10115 Berlin" the optional letter-dash prefix stays outside the group, giving "10115"; a
// following letter is needed, so a bare number is not taken.
const std::regex kFiveDigitsBeforeTown("(?:^|[^\\d-])(?:[A-Z]-)?(\\d{5})\\s+[A-Za-z]");
const std::regex kFourDigitsBeforeTown("(?:^|[^\\d-])(?:[A-Z]{1,2}-)?(\\d{4})\\s+[A-Za-z]");
const std::regex kDutchCode("\\b(\\d{4} ?[A-Z]{2})\\b");
const std::regex kJapanCode("(?:^|[^\\d-])(\\d{3}-\\d{4})(?![\\d-])");

// The label part is optional and may be the word Address/Addr/Add, a single letter before ':', '|'
// or '.', or a stray letter or digit before the address proper; the separators after it are always
// taken.
const std::regex kLabel(
    "^\\s*(?:(?:Address|Addr|Add)(?![A-Za-z])\\.?|[A-Za-z]\\s*[:|.]|[A-Za-z](?=\\s+[0-9A-Z#])|"
    // A location pin read as a digit, apart from the house number after it.
    "[0-9](?=\\s+(?:[0-9]{2,}(?![0-9]|st|nd|rd|th)|(?:Room|Unit|Suite|Flat|Floor|Level|Ste)(?![a-z]))))?"
    "[\\s:|.,;'`_\\-]*",
    kIcase);

const std::regex kContactLine(
    "@|www|https?:|^\\s*(?:tel|phone|ph|mob|mobile|cell|fax|e-?mail|web|url|[tmfew])\\s*[:.|]?\\s*[+(\\d]",
    kIcase);

// The country named last in the address, or kUnknown.
AddressCountry NamedCountry(const std::string &text) {
    AddressCountry found = AddressCountry::kUnknown;
    int at = -1;
    for (size_t k = 0; k < std::size(kCountryNames); ++k) {
        const TextSpan span = LastMatch(text, CountryPattern(k), 1);
        // Strict comparison: when two patterns match at the same start, the earlier table entry
        // wins.
        if (span.Found() && span.start > at) {
            at = span.start;
            found = kCountryNames[k].country;
        }
    }
    return found;
}

TextSpan PostcodeOf(const std::string &text, AddressCountry country) {
    switch (country) {
        case AddressCountry::kUnitedStates: return LastMatch(text, kUsZip, 1);
        case AddressCountry::kCanada: return LastMatch(text, kCanadaCode, 1);
        case AddressCountry::kUnitedKingdom: return LastMatch(text, kUkPostcode, 1);
        // The digits after "Singapore" are preferred; any standalone six-digit run is the
        // fallback.
        case AddressCountry::kSingapore: {
            const TextSpan named = LastMatch(text, kSingaporeCode, 1);
            return named.Found() ? named : LastMatch(text, kSixDigits, 1);
        }
        case AddressCountry::kAustralia: return LastMatch(text, kAustraliaCode, 1);
        case AddressCountry::kGermany: return LastMatch(text, kFiveDigitsBeforeTown, 1);
        case AddressCountry::kFourDigitEU: return LastMatch(text, kFourDigitsBeforeTown, 1);
        case AddressCountry::kNetherlands: return LastMatch(text, kDutchCode, 1);
        case AddressCountry::kJapan: return LastMatch(text, kJapanCode, 1);
        case AddressCountry::kChina: return LastMatch(text, kSixDigits, 1);
        // No postcode pattern exists for these, so the span stays empty.
        case AddressCountry::kHongKong:
        case AddressCountry::kUnknown: break;
    }
    return {};
}

}  // namespace

int AddressLabelLength(const KXString &line) {
    const std::string text = Narrow(line);
    std::smatch m;
    // match_continuous anchors the match at the first character. Because every part of kLabel is
    // optional, the match can be empty, and then the length is 0.
    if (!std::regex_search(text, m, kLabel, std::regex_constants::match_continuous)) return 0;
    const int length = static_cast<int>(m.length(0));
    // A label that takes the whole line counts as none. Example: "Add: 12 Main St" gives 5.
    return length < static_cast<int>(text.size()) ? length : 0;
}

AddressCountry FindAddressCountry(const KXString &address) {
    const std::string text = Narrow(address);
    const AddressCountry named = NamedCountry(text);
    if (named != AddressCountry::kUnknown) return named;
    // Shapes that tell the country by themselves, most specific first.
    if (LastMatch(text, kSingaporeCode, 1).Found()) return AddressCountry::kSingapore;
    if (LastMatch(text, kUsZip, 1).Found()) return AddressCountry::kUnitedStates;
    if (LastMatch(text, kCanadaCode, 1).Found()) return AddressCountry::kCanada;
    if (LastMatch(text, kAustraliaCode, 1).Found()) return AddressCountry::kAustralia;
    if (LastMatch(text, kUkPostcode, 1).Found()) return AddressCountry::kUnitedKingdom;
    return AddressCountry::kUnknown;
}

TextSpan FindAddressPostcode(const KXString &address) {
    return PostcodeOf(Narrow(address), FindAddressCountry(address));
}

bool ContinuesEnglishAddress(const KXString &line, bool afterComma) {
    const std::string text = Narrow(line);
    int letters = 0, digits = 0, others = 0;
    for (char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        letters += letter;
        digits += c >= '0' && c <= '9';
        // Spaces, commas, periods and apostrophes count neither as letters nor as others.
        others += !letter && c != ' ' && c != ',' && c != '.' && c != '\'';
    }
    // Lines with fewer than 2 letters, more than 9 digits, or a mail, web or phone marker are
    // never taken.
    if (letters < 2 || digits > 9 || std::regex_search(text, kContactLine)) return false;
    // After a comma, a line with more letters than other symbols is enough.
    if (afterComma && letters > others) return true;
    // Otherwise the line has to show a country, either by name or by a postcode shape.
    const AddressCountry country = FindAddressCountry(line);
    if (country == AddressCountry::kUnknown) return false;
    return NamedCountry(text) != AddressCountry::kUnknown || PostcodeOf(text, country).Found();
}

bool StartsEnglishAddress(const KXString &line) {
    // The line must open with a unit word and a number ("Room 5", "Ste. 12") or a floor such as
    // "12/F".
    static const std::regex opening(
        "^\\s*(?:(?:Room|Rm|Unit|Suite|Ste|Flat|Floor|Level)\\.?\\s*\\d|\\d{1,3}\\s?/\\s?F\\b)", kIcase);
    return std::regex_search(Narrow(line), opening);
}
