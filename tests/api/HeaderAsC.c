/* The public header must serve C hosts: this file is compiled as C99. */
#include "karvex.h"

int karvex_header_as_c(void) {
    KXChar buffer[32];
    return ObtainVersionInfo(buffer, (int)(sizeof buffer / sizeof buffer[0]));
}
