// Commands that need nothing but the exports: version and phone splitting.
#include <cstdio>
#include <string>

#include "platform/TextConvert.h"
#include "karvex.h"
#include "tools/karvex/Cli.h"

namespace {

// `n` is used directly as the length of the text, so the terminator is not part of it.
int Version(cli::Options &o) {
    if (!o.args.empty()) return cli::Fail("version takes no arguments", 2);
    KXChar buf[64] = {0};
    int n = ObtainVersionInfo(buf, 64);
    std::string text = Utf16ToUtf8(KXString(buf, static_cast<size_t>(n)));
    if (o.json)
        std::printf("{\"version\":%s}\n", cli::JsonString(text).c_str());
    else
        std::printf("%s\n", text.c_str());
    return 0;
}

int SplitPhones(cli::Options &o) {
    if (o.args.size() != 1) return cli::Fail("split-phones takes one TEXT argument", 2);
    // The engine is started only for this command and is released again on both the failing and
    // the succeeding paths.
    if (InitKarvex(KX_SOURCE_SCANNER, Utf8ToUtf16(cli::DataDir(o)).c_str()) != 0)
        return cli::Fail("cannot start the engine");
    KXString text = Utf8ToUtf16(o.args[0]);
    int rc = SplitPhoneNumber(0, text.c_str(), 0);
    if (rc != 0) {
        FreeKarvex();
        return cli::Fail("splitting failed");
    }
    int count = ObtainPhoneNumberCount();
    std::string json = "{\"numbers\":[";
    for (int i = 0; i < count; ++i) {
        // A first call with no buffer gets the length; the buffer is then sized to it and filled
        // by a second call.
        int n = ObtainOnePhoneNumber(i, nullptr, 0);
        KXString number(static_cast<size_t>(n), 0);
        if (n > 0) ObtainOnePhoneNumber(i, number.data(), n);
        std::string utf8 = Utf16ToUtf8(number);
        if (o.json)
            json += (i ? "," : "") + cli::JsonString(utf8);
        else
            std::printf("%s\n", utf8.c_str());
    }
    // In JSON mode the numbers are collected and printed in one line at the end; in plain mode
    // each number has already been printed.
    if (o.json) std::printf("%s]}\n", json.c_str());
    FreeKarvex();
    return 0;
}

// These objects run at static initialization and add both commands to the registry before the
// command line is dispatched.
KARVEX_COMMAND(versionCmd, "version", "", "print the library version", Version);
KARVEX_COMMAND(splitCmd, "split-phones", "TEXT",
               "split a text holding several telephone numbers, one number a line", SplitPhones);

}  // namespace
