// Splits a text holding several telephone numbers into single numbers:
// numbers separated by spaces, an extension after a dash, alternatives after
// '/'.
#pragma once

#include <vector>

#include "platform/KxText.h"

class CPhoneNumberSplitter {
public:
    // A stored number holds at most this many units (entries are 500 units
    // with the terminator); longer tokens are cut there.
    static constexpr size_t kMaxUnits = 499;

    // A local number has at least this many characters: a dash after that
    // many opens an extension, a dash within fewer belongs to an area code.
    static constexpr size_t kFullNumberUnits = 7;
    static bool OpensExtension(size_t charsBefore) { return charsBefore >= kFullNumberUnits; }

    static std::vector<KXString> Split(const KXChar *text);

private:
    static std::vector<KXString> Tokenise(const KXChar *text, bool &hasSlash);
    static void SplitAlternatives(const KXString &token, std::vector<KXString> &out);
};
