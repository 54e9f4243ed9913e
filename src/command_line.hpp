// What the arguments ask for. The tool has no options: its arguments can only
// ask for help, for the version or for a dry run, and anything else on the
// command line (deployment systems add switches of their own, such as
// /quiet, /S or /norestart) is ignored, so the tool then simply runs.
#pragma once

#include <string>
#include <vector>

namespace ssip {

enum class Request {
    run,      // no flag: configure every matching adapter
    dry_run,  // --dry-run (any case): list the adapters and show what a run would do
    version,  // --version (any case): the version and the built-in values
    help,     // /?, /h, /help, -?, -h, -help, --help (any case): the usage
};

// The request made by `args` (the arguments after the program name, as
// UTF-8). Only a whole argument counts ("--helpful" is ignored). When several
// flags are given, help wins, then the version, then the dry run.
Request read_command_line(const std::vector<std::string>& args);

}  // namespace ssip
