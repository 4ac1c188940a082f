/* A host built against an installed Karvex: prints the version and reads the
 * card given as argv[1] with the data directory argv[2]. */
#include <stdio.h>
#include <string.h>

#include "karvex.h"

static void widen(const char *in, KXChar *out, size_t n) {
    size_t i = 0;
    for (; in[i] && i + 1 < n; ++i) out[i] = (KXChar)(unsigned char)in[i]; /* ASCII paths */
    out[i] = 0;
}

int main(int argc, char **argv) {
    KXChar version[64] = {0};
    int n = ObtainVersionInfo(version, 64);
    if (n <= 0) return 1;
    if (argc < 3) return 2;
    KXChar card[1024], data[1024];
    widen(argv[1], card, 1024);
    widen(argv[2], data, 1024);
    if (InitKarvex(KX_SOURCE_SCANNER, data) != 0) return 3;
    int rc = RecogImage(card, 1);
    int fields = 0;
    for (int f = KX_FIELD_NAME; f <= KX_FIELD_POSTCODE; ++f)
        if (ObtainResultCount(f) > 0) ++fields;
    FreeKarvex();
    printf("version length %d, run %d, fields %d\n", n, rc, fields);
    return rc == 0 ? 0 : 4;
}
