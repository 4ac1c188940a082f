// Windows entry point: the command line arrives as UTF-16 and is handed on
// as UTF-8, the encoding every path and text of the command uses, so names
// outside the ANSI code page survive.
#include <string>
#include <vector>

#include "platform/win/WidePath.h"

int KarvexMain(int argc, char **argv);

int wmain(int argc, wchar_t **argv) {
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(WideToUtf8(argv[i] ? argv[i] : L""));
    std::vector<char *> pointers;
    for (std::string &a : args) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);
    return KarvexMain(argc, pointers.data());
}
