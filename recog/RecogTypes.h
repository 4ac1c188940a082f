// Records shared by the recogniser facade and line recognition: which
// recogniser reads a box, how its candidates are scored, and what it returned.
#pragma once

#include <cstdint>
#include <vector>

#include "image/PixelRect.h"
#include "platform/KxText.h"

constexpr int kCandidateCount = 10;

// Results of line recognition and of the recogniser facade: 0 success.
constexpr int kRecogSucceeded = 0;
constexpr int kRecogFailed = 1;
constexpr uint16_t kRejectedCode = 0xFFFF;

// Which candidates a rule accepts, and the box shape it expects of them.
struct CandidateRule {
    static constexpr int kCharsUnits = 20;
    // The character class a rule accepts (the values are those of the
    // template listings).
    enum Kind {
        kAnyCode = 0,      // any code but the rejection
        kIdeograph = 1,    // a CJK ideograph (platform/CharClasses.h)
        kDigit = 2,        // an ASCII digit
        kUpperAscii = 3,   // an upper-case ASCII letter
        kLowerAscii = 4,   // a lower-case ASCII letter
        kLatin1 = 5,       // a code up to 255: ASCII and the Latin-1 supplement
        kAsciiLetter = 6,  // an ASCII letter of either case
        kListedChar = 10,  // one of `chars`; a rule of one character names it outright
    };
    Kind kind = kAnyCode;
    int aspect = 0;  // expected 100 * width / height
    KXChar chars[kCharsUnits] = {0};  // for kListedChar
};

CandidateRule MakeRule(CandidateRule::Kind kind, int aspect, const char *charsUtf8 = "");

// The range of a recogniser setting that reads Latin letters, digits and
// marks only (1 and 2 take in the ideographs of the two GB 2312 levels).
constexpr int kLatinRange = 256;

struct RecognizerSetting {
    static constexpr int kCharListUnits = 500;
    bool loaded = false;
    int engineType = 1;
    int subtype = 12;
    int range = 0;
    int flags = 0;
    KXChar charList[kCharListUnits] = {0};
    int perCharOnly = 1;
    int imageSelect = 0;  // 0 gray line image, 1 binary line image
    std::vector<CandidateRule> rules;
};

struct CharResult {
    PixelRect box;  // the box that was read
    uint16_t codes[kCandidateCount] = {0};
    uint16_t distances[kCandidateCount] = {0};

    void ClearCandidates();
    // Candidates before the first 0 code.
    int CandidateCount() const;
};

// One box of a source image.
struct RecogRequest {
    PixelRect box;
    const uint8_t *const *rows = nullptr;
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
};

// Which setting and rule produced a character's kept result.
struct CharChoice {
    int setting = -1;
    int rule = -1;
    int score = 0;
};
