// karvex: command-line host of the card reader.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/karvex/Cli.h"

namespace {

void PrintHelp() {
    std::printf("usage: karvex COMMAND [options] [arguments]\n\n"
                "Reads business cards. Text in and out is UTF-8.\n\ncommands:\n");
    for (const cli::Command &c : cli::Registry())
        std::printf("  %-14s %s\n      karvex %s %s\n", c.name, c.summary, c.name, c.usage);
    std::printf("\ncommon options:\n"
                "  --json        print one JSON object (for scripts)\n"
                "  --data DIR    data directory with the dictionaries (default: the build's data)\n"
                "  --glyphs-only read every line with the glyph classifier alone, without\n"
                "                the Latin line reader (to measure what it brings)\n"
                "  --help        this text, or the command's usage\n");
}

}  // namespace

// Exits with 2 when no command is given and with 0 when help is asked for explicitly.
int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    const std::string name = argv[1];
    for (const cli::Command &c : cli::Registry()) {
        if (name != c.name) continue;
        cli::Options options;
        // The arguments after the command name are copied, so the Take helpers can strip the
        // common options from anywhere in the list.
        for (int i = 2; i < argc; ++i) options.args.emplace_back(argv[i]);
        options.help = cli::TakeFlag(options.args, "--help") || cli::TakeFlag(options.args, "-h");
        options.json = cli::TakeFlag(options.args, "--json");
        options.glyphsOnly = cli::TakeFlag(options.args, "--glyphs-only");
        bool ok = true;
        cli::TakeOption(options.args, "--data", options.dataDir, ok);
        // A malformed --data ends the run with 2 before --help is honoured, and without a message
        // printed here.
        if (!ok) return 2;
        if (options.help) {
            std::printf("usage: karvex %s %s\n%s\n", c.name, c.usage, c.summary);
            return 0;
        }
        // The command sees only the arguments the common options left behind, and its result
        // becomes the exit code.
        return c.run(options);
    }
    // Reached only when no registered name matches the first argument.
    return cli::Fail("unknown command '" + name + "' (see karvex --help)", 2);
}
