// What the arguments ask for. The tool acts only on arguments it knows: help,
// the version, a dry run, a check, whether to change only what differs, how
// long to wait for the adapter and a log file, in the conventions an
// administrator may type them in, and a short list of installer switches that callers have
// always been able to pass. Any other argument is refused before anything is
// listed or run: a preview typed in a form the tool does not know must never
// become the change.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "request_aim.hpp"

namespace ssip {

// In order of precedence, lowest first.
enum class Request {
    run,      // no flag: configure every matching adapter
    check,    // --check, -check, /check: whether a run would change anything; change nothing
    dry_run,  // --dry-run, -dry-run, /dry-run, -WhatIf, /WhatIf: show what a run would do
    version,  // --version, -version, /version: the version and the built-in values
    help,     // /?, /h, /help, -?, -h, -help, --help: the usage
};

struct CommandLine {
    Request request = Request::run;
    // --log FILE: where the run's record is appended.
    std::optional<std::string> log_path;
    // --if-needed: leave alone every matching adapter that is already as a
    // run leaves it.
    bool if_needed = false;
    // --undo (Aim::dhcp_again): put back on DHCP what a run set, instead of
    // setting it; with a check or a dry run, what an undo would do. Refused
    // with --if-needed.
    Aim aim = Aim::built_in_address;
    // --wait SECONDS, 1 to 3600: how long to keep looking when no adapter
    // matches.
    std::optional<unsigned> wait_seconds;
    // The diagnostic for the first argument that is not understood, line
    // feeds included; when there is one, nothing else counts.
    std::string refusal;
};

// Reads `args` (the arguments after the program name, as UTF-8). Flags count
// in any case, after "--", "-" or "/", and only as whole arguments
// ("--helpful" is not help). A flag that takes a value takes it as the next
// argument or after '=' or ':' ("--log FILE", "/log:FILE", "-wait=5"); in
// each form, a value that starts as a flag does ('-', '/' or a look-alike of
// them) is refused as a forgotten one. When
// several requests are given, help wins, then the version, then the dry run,
// then the check; an argument that is not understood wins over all of them.
CommandLine read_command_line(const std::vector<std::string>& args);

}  // namespace ssip
