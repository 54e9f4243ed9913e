#include "command_line.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "text.hpp"

namespace ssip {

namespace {

// An argument the tool knows: `word`, in any case, as Windows reads
// switches, after '/' or '-' when `after_a_lead`. It asks for `request`, and
// for `if_needed` or `undo`.
struct Form {
    const char* word;
    Request request;
    bool after_a_lead;
    bool if_needed = false;
    bool undo = false;
};

// Windows' slash forms, PowerShell's single dash and the GNU double dash:
// asking for help, the version, a dry run or a check in whichever convention
// the administrator knows must never change the network. -WhatIf is
// PowerShell's name for a preview. --if-needed and --undo shape the run
// itself (or what a check or dry run reports).
//
// Then the switches installers and deployment systems pass to whatever they
// start (MSI's /quiet, /q, /qn, /passive and /norestart; NSIS's /S; Inno
// Setup's /silent and /verysilent), which ask for nothing: the tool ignored
// every argument before it refused unknown ones, so callers may pass these
// and must keep working. Nothing else is let through.
constexpr Form forms[] = {
    {"?", Request::help, true},
    {"h", Request::help, true},
    {"help", Request::help, true},
    {"--help", Request::help, false},
    {"version", Request::version, true},
    {"--version", Request::version, false},
    {"dry-run", Request::dry_run, true},
    {"--dry-run", Request::dry_run, false},
    {"whatif", Request::dry_run, true},
    {"check", Request::check, true},
    {"--check", Request::check, false},
    {"if-needed", Request::run, true, true},
    {"--if-needed", Request::run, false, true},
    {"undo", Request::run, true, false, true},
    {"--undo", Request::run, false, false, true},
    {"quiet", Request::run, true},
    {"q", Request::run, true},
    {"qn", Request::run, true},
    {"s", Request::run, true},
    {"silent", Request::run, true},
    {"verysilent", Request::run, true},
    {"norestart", Request::run, true},
    {"passive", Request::run, true},
};

const Form* form_of(std::string_view arg) {
    const bool lead = !arg.empty() && (arg.front() == '/' || arg.front() == '-');
    for (const Form& form : forms) {
        if (form.after_a_lead ? lead && equal_in_any_case(arg.substr(1), form.word)
                              : equal_in_any_case(arg, form.word)) {
            return &form;
        }
    }
    return nullptr;
}

// The characters a word processor or a web page puts where '-' or '/' was
// meant: an argument starting with one is named as such in the refusal.
struct LookAlike {
    const char* name;
    char32_t cp;
    char meant;
};
constexpr LookAlike look_alikes[] = {
    {"SOFT HYPHEN", 0x00AD, '-'},
    {"HYPHEN", 0x2010, '-'},
    {"NON-BREAKING HYPHEN", 0x2011, '-'},
    {"FIGURE DASH", 0x2012, '-'},
    {"EN DASH", 0x2013, '-'},
    {"EM DASH", 0x2014, '-'},
    {"HORIZONTAL BAR", 0x2015, '-'},
    {"MINUS SIGN", 0x2212, '-'},
    {"SMALL EM DASH", 0xFE58, '-'},
    {"SMALL HYPHEN-MINUS", 0xFE63, '-'},
    {"FULLWIDTH HYPHEN-MINUS", 0xFF0D, '-'},
    {"FRACTION SLASH", 0x2044, '/'},
    {"DIVISION SLASH", 0x2215, '/'},
    {"BIG SOLIDUS", 0x29F8, '/'},
    {"FULLWIDTH SOLIDUS", 0xFF0F, '/'},
};

const LookAlike* look_alike_at_start(std::string_view arg) {
    const char32_t first = first_code_point(arg);
    for (const LookAlike& look_alike : look_alikes) {
        if (first == look_alike.cp) {
            return &look_alike;
        }
    }
    return nullptr;
}

// The refusal: the first line says what is wrong with `arg`, the second
// that nothing happened and where to look.
std::string refusal(std::string_view before, std::string_view arg, std::string_view after) {
    constexpr std::string_view second_line =
        "\nNothing was changed; run \"set-static-ip /?\" for the arguments it takes.\n";
    return joined({"set-static-ip: ", before, "\"", ascii_text(arg), "\"", after, second_line});
}

std::string unknown_argument(std::string_view arg) {
    std::string why;
    if (const LookAlike* look_alike = look_alike_at_start(arg)) {
        const char meant[] = {look_alike->meant, '\0'};
        why = joined({": it starts with ", code_point_name(look_alike->cp), " ", look_alike->name,
                      ", not '", meant, "'"});
    }
    return refusal("unknown argument ", arg, why);
}

// A value of "--log" or "--wait" that is a flag, or looks like one, is a
// forgotten value: taken as a file name, "--log --dry-run" would change the
// network. It counts as no value in every form that carries one ("--log X",
// "--log=X", "/log:X"), so that one value is judged by one rule.
bool looks_like_a_flag(std::string_view arg) {
    return !arg.empty() && (arg.front() == '-' || arg.front() == '/' || look_alike_at_start(arg));
}

// The flags that take a value. Each takes it in every convention the other
// flags have ("--", "-" or "/" before the word) and after a space, '=' or ':'
// ("--log FILE", "-log=FILE", "/log:FILE"): the help says so, and a form it
// names that the tool refused would stop a deployment that followed it.
enum class Takes { log_path, wait_seconds };

struct ValueFlag {
    const char* word;
    Takes takes;
    const char* needs;   // the refusal for a missing or a bad value
    const char* second;  // the refusal for the flag given again
};

constexpr ValueFlag value_flags[] = {
    {"log", Takes::log_path, " needs a file name", " names a second log; a run writes one"},
    {"wait", Takes::wait_seconds, " needs a number of seconds from 1 to 3600",
     " asks for a second wait; give one, of 1 to 3600 seconds"},
};

// A value flag as given: which one, the flag as typed (the argument up to
// its '=' or ':'), and the value, empty when there is none.
struct ValueArgument {
    const ValueFlag* flag;
    std::string_view named;
    std::string_view value;
};

// The value flag at args[i], moving `i` past a value of its own; nullopt
// when args[i] is none.
std::optional<ValueArgument> value_argument_at(const std::vector<std::string>& args,
                                               std::size_t& i) {
    const std::string_view arg = args[i];
    std::size_t lead = 0;
    if (arg.substr(0, 2) == "--") {
        lead = 2;
    } else if (!arg.empty() && (arg.front() == '-' || arg.front() == '/')) {
        lead = 1;
    } else {
        return std::nullopt;
    }
    for (const ValueFlag& flag : value_flags) {
        const std::size_t end = lead + std::string_view(flag.word).size();
        if (!equal_in_any_case(arg.substr(lead, end - lead), flag.word)) {
            continue;
        }
        if (arg.size() == end) {
            // The value is the next argument, unless that is a flag or looks
            // like one: then the value was forgotten.
            if (i + 1 == args.size() || looks_like_a_flag(args[i + 1])) {
                return ValueArgument{&flag, arg, {}};
            }
            return ValueArgument{&flag, arg, args[++i]};
        }
        if (arg[end] == '=' || arg[end] == ':') {
            const std::string_view value = arg.substr(end + 1);
            return ValueArgument{&flag, arg.substr(0, end),
                                 looks_like_a_flag(value) ? std::string_view() : value};
        }
    }
    return std::nullopt;
}

// 1 to 3600 from decimal digits (leading zeros allowed), else nullopt: a
// sign, a space, an exponent or a number out of range is refused, not read
// as something near it.
std::optional<unsigned> seconds_in(std::string_view text) {
    constexpr unsigned most = 3600;
    unsigned seconds = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Past the limit it stays past it: no overflow for any length.
        seconds = std::min(seconds * 10 + static_cast<unsigned>(c - '0'), most + 1);
    }
    if (seconds < 1 || seconds > most) {
        return std::nullopt;
    }
    return seconds;
}

// Takes a value argument into `command`, or sets its refusal.
void take(const ValueArgument& given, std::string_view arg, CommandLine& command) {
    const ValueFlag& flag = *given.flag;
    if (given.value.empty()) {
        command.refusal = refusal("", arg, flag.needs);
        return;
    }
    switch (flag.takes) {
        case Takes::log_path:
            if (command.log_path) {
                command.refusal = refusal("", arg, flag.second);
            } else {
                command.log_path = std::string(given.value);
            }
            return;
        case Takes::wait_seconds:
            if (command.wait_seconds) {
                command.refusal = refusal("", arg, flag.second);
            } else if (const std::optional<unsigned> seconds = seconds_in(given.value)) {
                command.wait_seconds = seconds;
            } else {
                command.refusal =
                    refusal("", given.named,
                            joined({flag.needs, ", not \"", ascii_text(given.value), "\""}));
            }
            return;
    }
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& args) {
    CommandLine command;
    for (std::size_t i = 0; i < args.size() && command.refusal.empty(); ++i) {
        const std::string_view arg = args[i];
        if (const Form* form = form_of(arg)) {
            // The enumerators stand in order of precedence.
            if (form->request > command.request) {
                command.request = form->request;
            }
            command.if_needed = command.if_needed || form->if_needed;
            if (form->undo) {
                command.aim = Aim::dhcp_again;
            }
            continue;
        }
        if (const std::optional<ValueArgument> given = value_argument_at(args, i)) {
            take(*given, arg, command);
        } else {
            command.refusal = unknown_argument(arg);
        }
    }
    // Only where needed is a run's rule; an undo already leaves alone what
    // it did not set, and taking one for the other would change the network
    // the wrong way.
    if (command.refusal.empty() && command.aim == Aim::dhcp_again && command.if_needed) {
        command.refusal = refusal("", "--undo", " does not go with --if-needed; give one of them");
    }
    return command;
}

}  // namespace ssip
