// u_charDigitValue for libphonenumber without ICU (see icu/unicode/uchar.h).
// The table lists the digit zero of every run of decimal digits; Unicode
// assigns such digits only in runs of ten, zero to nine, so the value of a
// digit is its distance from the zero before it.
#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>

namespace {

const UChar32 kDecimalZeros[] = {
#include "decimal_zeros.inc"
};

}  // namespace

extern "C" int32_t u_charDigitValue(UChar32 c) {
  const UChar32* after = std::upper_bound(std::begin(kDecimalZeros), std::end(kDecimalZeros), c);
  if (after == std::begin(kDecimalZeros)) return -1;
  const int32_t value = c - *(after - 1);
  return value < 10 ? value : -1;
}
