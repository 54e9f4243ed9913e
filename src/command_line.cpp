#include "command_line.hpp"

#include <cstddef>
#include <string_view>

#include "text.hpp"

namespace ssip {

namespace {

// An argument the tool knows: `word`, in any case, as Windows reads
// switches, after '/' or '-' when `after_a_lead`.
struct Form {
    const char* word;
    Request request;
    bool after_a_lead;
};

// Windows' slash forms, PowerShell's single dash and the GNU double dash:
// asking for help, the version or a dry run in whichever convention the
// administrator knows must never change the network. -WhatIf is
// PowerShell's name for a preview.
//
// Then the switches installers and deployment systems pass to whatever they
// start (MSI's /quiet, /q, /qn, /passive and /norestart; NSIS's /S; Inno
// Setup's /silent and /verysilent), which ask for nothing: the tool ignored
// every argument before it refused unknown ones, so callers may pass these
// and must keep working. Nothing else is let through.
constexpr Form forms[] = {
    {"?", Request::help, true},          {"h", Request::help, true},
    {"help", Request::help, true},       {"--help", Request::help, false},
    {"version", Request::version, true}, {"--version", Request::version, false},
    {"dry-run", Request::dry_run, true}, {"--dry-run", Request::dry_run, false},
    {"whatif", Request::dry_run, true},  {"quiet", Request::run, true},
    {"q", Request::run, true},           {"qn", Request::run, true},
    {"s", Request::run, true},           {"silent", Request::run, true},
    {"verysilent", Request::run, true},  {"norestart", Request::run, true},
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

// A value after "--log" that is a flag, or looks like one, is a forgotten
// file name: taken as one, "--log --dry-run" would change the network.
bool looks_like_a_flag(std::string_view arg) {
    return !arg.empty() && (arg.front() == '-' || arg.front() == '/' || look_alike_at_start(arg));
}

// The file name that a log argument at args[i] gives (empty when it gives
// none), moving `i` past a file name of its own; nullopt when args[i] is no
// log argument.
std::optional<std::string_view> log_path_at(const std::vector<std::string>& args, std::size_t& i) {
    const std::string_view arg = args[i];
    if (equal_in_any_case(arg, "--log")) {
        if (i + 1 == args.size() || looks_like_a_flag(args[i + 1])) {
            return std::string_view();
        }
        return args[++i];
    }
    if (equal_in_any_case(arg.substr(0, 6), "--log=")) {
        return arg.substr(6);
    }
    if (equal_in_any_case(arg.substr(0, 5), "/log:")) {
        return arg.substr(5);
    }
    return std::nullopt;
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
            continue;
        }
        const std::optional<std::string_view> log_path = log_path_at(args, i);
        if (!log_path) {
            command.refusal = unknown_argument(arg);
        } else if (log_path->empty()) {
            command.refusal = refusal("", arg, " needs a file name");
        } else if (command.log_path) {
            command.refusal = refusal("", arg, " names a second log; a run writes one");
        } else {
            command.log_path = std::string(*log_path);
        }
    }
    return command;
}

}  // namespace ssip
