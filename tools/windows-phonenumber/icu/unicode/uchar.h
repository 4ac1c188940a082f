// The one ICU function libphonenumber calls when RE2 does its regular
// expressions: u_charDigitValue, for the decimal digits of every script in
// PhoneNumberUtil's number normalisation. The Windows build has no ICU, so
// decimal_digit.cc provides it under a name of its own, which cannot clash
// with a real ICU linked beside it.
#ifndef KARVEX_PHONENUMBER_ICU_UCHAR_H_
#define KARVEX_PHONENUMBER_ICU_UCHAR_H_

#include <stdint.h>

typedef int32_t UChar32;

#define u_charDigitValue karvex_phonenumber_u_charDigitValue

// The decimal digit value (0-9) of c when it is a decimal digit
// (Numeric_Type=Decimal), otherwise -1: ICU's contract.
extern "C" int32_t u_charDigitValue(UChar32 c);

#endif  // KARVEX_PHONENUMBER_ICU_UCHAR_H_
