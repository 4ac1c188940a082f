/*
 * Supplies the pieces the karvex commands share. Command definitions register themselves through a
 * static Registrar into one list. Option helpers remove what they consume from `args`, so the
 * leftovers are positional. The file also provides strict integer parsing, JSON string escaping
 * and the search for the data folder.
 */
#include "tools/karvex/Cli.h"

#include <fstream>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/ExecutablePath.h"
#include "platform/FileAccess.h"

namespace cli {

// A function-local static is built on first use, so Registrars in other files can push into it
// during their own static initialization.
std::vector<Command> &Registry() {
    static std::vector<Command> commands;
    return commands;
}

int Fail(const std::string &message, int code) {
    std::fprintf(stderr, "karvex: %s\n", message.c_str());
    return code;
}

// Only the first occurrence is taken. For {"--data"} with no value, the name is removed, `ok`
// becomes false and the result is false.
bool TakeOption(std::vector<std::string> &args, const std::string &name, std::string &value,
                bool &ok) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size()) {
            ok = false;
            Fail(name + " needs a value");
            args.erase(args.begin() + static_cast<long>(i));
            return false;
        }
        value = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return true;
    }
    return false;
}

bool TakeFlag(std::vector<std::string> &args, const std::string &name) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

// "12x" is refused because `end` stops before the terminator; values that fit in a long but not in
// an int are refused by the range test.
bool ParseInt(const std::string &text, int &value) {
    if (text.empty()) return false;
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
    value = static_cast<int>(v);
    return true;
}

std::string JsonString(const std::string &utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The search order is `--data`, then the program's own folder if it holds the dictionary. After
// that comes the build folder, unless only the installed folder has the dictionary.
std::string DataDir(const Options &options) {
    if (!options.dataDir.empty()) return options.dataDir;
    // The build tree keeps the data in <build>/data/, an installed prefix in
    // <prefix>/share/karvex/; the Windows folders ship it beside the program.
    const std::string beside = ExecutableFolder();
    if (!beside.empty() && FileReadableUtf8(beside + "pntTVPENPDAKX.lib")) return beside;
    const std::string build = ExecutableFolder() + "../data/";
    const std::string installed = ExecutableFolder() + "../share/karvex/";
    if (!std::ifstream(build + "pntTVPENPDAKX.lib").good() &&
        std::ifstream(installed + "pntTVPENPDAKX.lib").good())
        return installed;
    return build;
}

}  // namespace cli
