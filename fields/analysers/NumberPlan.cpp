/*
 * Works out which countries a card's telephone numbers belong to and judges each number with
 * libphonenumber. ForCard turns every line into plain text with PlanText and gathers the regions
 * it points to: country codes after '+', two-letter country domains, and the country
 * FindAddressCountry finds. It ranks them by how often they occur, then puts China in front on a
 * Chinese card or appends the usual English-card regions on an English one. Judge tries a number
 * in each region of that list in turn, and the first valid parse sets its region and use.
 * IsForeign builds on Judge and on the plan's first region.
 */
#include "fields/analysers/NumberPlan.h"

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "fields/address/EnglishAddress.h"

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Longer texts hold no single number; libphonenumber refuses them anyway.
constexpr size_t kMaxNumberUnits = 60;

// Where English cards come from most often, tried after what the card
// itself points to.
const char *const kEnglishCardRegions[] = {"US", "GB", "SG", "HK", "AU", "CA", "CN"};

// The text libphonenumber reads: ASCII as it is, the Chinese extension word
// as "ext.", anything else a space; a number is cut at its first '/' (an
// alternative number follows it).
std::string PlanText(const KXString &number, bool cutAtSlash) {
    std::string text;
    for (const KXChar c : number) {
        // With cutAtSlash set, "010-1234/5678" becomes "010-1234", so Judge sees only the first
        // number; ForCard passes false so that '+' codes and domains after a slash are still
        // scanned.
        if (c == u'/' && cutAtSlash) break;
        if (c == u'转') text += " ext. ";
        else if (c < 0x80) text += static_cast<char>(c);
        else text += ' ';
    }
    return text;
}

// Folds libphonenumber's number types into the coarser uses a card reports; VOIP, voicemail and
// unknown types fall to kUnknown through default.
NumberUse UseOf(PhoneNumberUtil::PhoneNumberType type) {
    switch (type) {
        case PhoneNumberUtil::FIXED_LINE:
        case PhoneNumberUtil::UAN: return NumberUse::kLandline;
        case PhoneNumberUtil::MOBILE:
        case PhoneNumberUtil::PAGER:
        case PhoneNumberUtil::PERSONAL_NUMBER: return NumberUse::kMobile;
        case PhoneNumberUtil::FIXED_LINE_OR_MOBILE: return NumberUse::kEither;
        case PhoneNumberUtil::TOLL_FREE:
        case PhoneNumberUtil::SHARED_COST:
        case PhoneNumberUtil::PREMIUM_RATE: return NumberUse::kService;
        default: return NumberUse::kUnknown;
    }
}

// Country codes printed after '+' ("+44 7922 ...", "+852-..."): the
// region each stands for. Country codes are prefix-free, so the first
// length that names a country is the code.
void CountryCodeRegions(const std::string &text, std::vector<std::string> &found) {
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '+') continue;
        size_t at = i + 1;
        while (at < text.size() && text[at] == ' ') ++at;
        // Takes one, two, then at most three digits after '+' and stops at the first prefix that
        // names a region. In "+44 7922 ...", 4 names none and 44 names one; when no prefix names a
        // region, nothing is pushed.
        int code = 0;
        for (size_t k = at; k < text.size() && k < at + 3 && std::isdigit(static_cast<unsigned char>(text[k]));
             ++k) {
            code = code * 10 + (text[k] - '0');
            std::string region;
            util->GetRegionCodeForCountryCode(code, &region);
            // "ZZ" is libphonenumber's unknown region and "001" its non-geographic one; neither
            // can serve as a region to parse in.
            if (region != "ZZ" && region != "001") {
                found.push_back(region);
                break;
            }
        }
    }
}

const char *AddressRegion(AddressCountry country) {
    switch (country) {
        case AddressCountry::kUnitedStates: return "US";
        case AddressCountry::kCanada: return "CA";
        case AddressCountry::kUnitedKingdom: return "GB";
        case AddressCountry::kSingapore: return "SG";
        case AddressCountry::kAustralia: return "AU";
        case AddressCountry::kGermany: return "DE";
        case AddressCountry::kNetherlands: return "NL";
        case AddressCountry::kJapan: return "JP";
        case AddressCountry::kChina: return "CN";
        case AddressCountry::kHongKong: return "HK";
        default: return nullptr;  // unknown, or one of several countries
    }
}

// A country domain ending an e-mail or web address ("...@firm.co.uk",
// "www.firm.sg").
void DomainRegions(const std::string &text, std::vector<std::string> &found) {
    static const std::pair<const char *, const char *> kDomains[] = {
        {"uk", "GB"}, {"sg", "SG"}, {"hk", "HK"}, {"cn", "CN"}, {"au", "AU"},
        {"ca", "CA"}, {"de", "DE"}, {"jp", "JP"}, {"nl", "NL"}};
    if (text.find('.') == std::string::npos) return;
    for (size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1)) {
        // The dot must follow a letter or digit, so a leading "." or ". " is not taken for a
        // domain.
        if (dot == 0 || !std::isalnum(static_cast<unsigned char>(text[dot - 1]))) continue;
        size_t end = dot + 1;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        const bool closes = end == text.size() || text[end] == ' ' || text[end] == '/';
        if (end - dot != 3 || !closes) continue;
        std::string tld = text.substr(dot + 1, 2);
        for (char &c : tld) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto &domain : kDomains)
            if (tld == domain.first) found.push_back(domain.second);
    }
}

// Keeps a region at its first place, so China placed first on a Chinese card is not moved by a
// later count.
void AddOnce(std::vector<std::string> &list, const std::string &region) {
    if (std::find(list.begin(), list.end(), region) == list.end()) list.push_back(region);
}

}  // namespace

CNumberPlan::CNumberPlan(std::vector<std::string> regions) : regions_(std::move(regions)) {
    // An empty list becomes {"CN"}, so regions_ is never empty and IsForeign may call front().
    if (regions_.empty()) regions_.push_back("CN");
}

CNumberPlan CNumberPlan::ForCard(const std::vector<KXString> &lineTexts, bool chineseCard) {
    std::vector<std::string> pointed;
    for (const KXString &line : lineTexts) {
        if (line.size() > 500) continue;
        const std::string text = PlanText(line, false);
        CountryCodeRegions(text, pointed);
        DomainRegions(text, pointed);
        if (const char *region = AddressRegion(FindAddressCountry(line))) pointed.push_back(region);
    }
    // The most often named first; ties in the order the card names them.
    std::vector<std::pair<std::string, int>> counted;
    for (const std::string &region : pointed) {
        auto it = std::find_if(counted.begin(), counted.end(),
                               [&](const auto &entry) { return entry.first == region; });
        if (it == counted.end()) counted.emplace_back(region, 1);
        else ++it->second;
    }
    // The sort is stable, so equal counts keep the order in which the card named them: with GB,
    // SG, SG found, SG (2) comes before GB (1).
    std::stable_sort(counted.begin(), counted.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    std::vector<std::string> regions;
    if (chineseCard) regions.push_back("CN");
    for (const auto &entry : counted) AddOnce(regions, entry.first);
    if (!chineseCard)
        for (const char *region : kEnglishCardRegions) AddOnce(regions, region);
    return CNumberPlan(std::move(regions));
}

NumberJudgement CNumberPlan::Judge(const KXString &number) const {
    NumberJudgement judgement;
    if (number.size() > kMaxNumberUnits ||
        std::none_of(number.begin(), number.end(), [](KXChar c) { return c >= u'0' && c <= u'9'; }))
        return judgement;
    const std::string text = PlanText(number, true);
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    // Fills judgement only on a valid parse, so a failed attempt leaves it invalid with an empty
    // region.
    const auto judge = [&](const std::string &candidate, const std::string &region) {
        PhoneNumber parsed;
        if (util->Parse(candidate, region, &parsed) != PhoneNumberUtil::NO_PARSING_ERROR ||
            !util->IsValidNumber(parsed))
            return false;
        judgement.valid = true;
        util->GetRegionCodeForNumber(parsed, &judgement.region);
        judgement.use = UseOf(util->GetNumberType(parsed));
        return true;
    };
    // The order of regions_ decides: a number valid in several regions is reported for the first
    // of them.
    for (const std::string &region : regions_)
        if (judge(text, region)) return judgement;
    // "(852) 5872 2431": a country code in brackets where '+' was meant,
    // when the number is no number of the card's regions as printed.
    const size_t open = text.find_first_not_of(' ');
    const size_t close = text.find(')');
    // The bracket must hold one to three digits from 1 to 9, so a bracketed area code with a
    // leading 0, such as "(0531)", is never taken for a country code. "(852) 5872 2431" is rebuilt
    // as "+852  5872 2431" and parsed with "ZZ", which libphonenumber accepts only because of the
    // leading '+'.
    if (open != std::string::npos && text[open] == '(' && close != std::string::npos &&
        close - open >= 2 && close - open <= 4 &&
        std::all_of(text.begin() + long(open) + 1, text.begin() + long(close),
                    [](char c) { return c >= '1' && c <= '9'; }))
        judge("+" + text.substr(open + 1, close - open - 1) + " " + text.substr(close + 1), "ZZ");
    return judgement;
}

bool CNumberPlan::IsForeign(const KXString &number) const {
    const NumberJudgement judgement = Judge(number);
    // A valid number is foreign unless it was found in "CN". An invalid one follows the plan's
    // first region, so on a Chinese card an unreadable number is never foreign.
    if (judgement.valid) return judgement.region != "CN";
    return regions_.front() != "CN";
}
