// Shared pieces of the karvex command-line host: command registry, common
// options, JSON output and error reporting.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cli {

// Options every command understands; the rest stay in `args`, in order.
struct Options {
    bool json = false;
    bool help = false;
    std::string dataDir;             // --data DIR; default: the build's data folder
    bool glyphsOnly = false;         // --glyphs-only: no Latin line reader
    std::vector<std::string> args;   // positional arguments and command options
};

struct Command {
    const char *name;
    const char *usage;    // one line: arguments after the command name
    const char *summary;  // one line
    std::function<int(Options &)> run;  // exit code
};

std::vector<Command> &Registry();

struct Registrar {
    explicit Registrar(Command c) { Registry().push_back(std::move(c)); }
};

// Prints "karvex: message" to stderr and returns the exit code for errors.
int Fail(const std::string &message, int code = 1);

// Takes "--name VALUE" out of args; returns false when absent, and fails the
// parse (ok = false) when the value is missing.
bool TakeOption(std::vector<std::string> &args, const std::string &name, std::string &value,
                bool &ok);
// Takes a bare flag out of args.
bool TakeFlag(std::vector<std::string> &args, const std::string &name);
// Parses a whole decimal int; false on garbage or overflow.
bool ParseInt(const std::string &text, int &value);

// JSON string literal with escapes (input UTF-8).
std::string JsonString(const std::string &utf8);

// The data directory to use: --data, else <executable folder>/../data/.
std::string DataDir(const Options &options);

}  // namespace cli

#define KARVEX_COMMAND(var, ...) static ::cli::Registrar var{::cli::Command{__VA_ARGS__}}
