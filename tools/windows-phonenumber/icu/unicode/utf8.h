// phonenumberutil.cc includes ICU's <unicode/utf8.h> but uses none of its
// macros: libphonenumber's own utf/ code decodes UTF-8.
#ifndef KARVEX_PHONENUMBER_ICU_UTF8_H_
#define KARVEX_PHONENUMBER_ICU_UTF8_H_
#endif  // KARVEX_PHONENUMBER_ICU_UTF8_H_
