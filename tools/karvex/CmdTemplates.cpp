// templates: lists every value of a capture source's four recognition
// templates, one setting a line.
#include <cstdio>
#include <string>

#include "api/templates/TemplateDump.h"
#include "tools/karvex/Cli.h"

namespace {

int Templates(cli::Options &o) {
    bool ok = true;
    std::string value;
    int source = -1;
    // TakeOption failing, ok being cleared, or ParseInt rejecting the text all give the same usage
    // error with exit code 2.
    if (!cli::TakeOption(o.args, "--source", value, ok) || !ok || !cli::ParseInt(value, source))
        return cli::Fail("templates needs --source N (0, 1, 10, 11 or 12)", 2);
    // Anything TakeOption left behind is an extra argument.
    if (!o.args.empty()) return cli::Fail("templates takes no other arguments", 2);
    const std::string dump = DumpTemplates(source);
    // The source number is not range-checked here; an empty dump is what marks it unknown.
    if (dump.empty())
        return cli::Fail("unknown capture source " + std::to_string(source) +
                             " (use 0, 1, 10, 11 or 12)",
                         2);
    // The dump is written as raw bytes, with no newline added.
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    return 0;
}

KARVEX_COMMAND(templatesCmd, "templates", "--source N",
               "list every setting of a capture source's four templates", Templates);

}  // namespace
