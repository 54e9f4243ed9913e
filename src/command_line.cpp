#include "command_line.hpp"

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "text.hpp"

namespace ssip {

namespace {

// ASCII letters folded to lower case; every other byte as it is.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_in_any_case(std::string_view arg, std::string_view form) {
    if (arg.size() != form.size()) {
        return false;
    }
    for (std::size_t i = 0; i < arg.size(); ++i) {
        if (fold(arg[i]) != form[i]) {
            return false;
        }
    }
    return true;
}

bool is_one_of(std::string_view arg, std::initializer_list<std::string_view> forms) {
    for (const std::string_view form : forms) {
        if (equal_in_any_case(arg, form)) {
            return true;
        }
    }
    return false;
}

// Windows' slash forms, PowerShell's single dash and the GNU double dash,
// each in any case, as Windows reads switches: asking for help, the version
// or a dry run in whichever convention the administrator knows must never
// change the network. -WhatIf is PowerShell's name for a preview.
std::optional<Request> request_of(std::string_view arg) {
    if (is_one_of(arg, {"/?", "/h", "/help", "-?", "-h", "-help", "--help"})) {
        return Request::help;
    }
    if (is_one_of(arg, {"/version", "-version", "--version"})) {
        return Request::version;
    }
    if (is_one_of(arg, {"/dry-run", "-dry-run", "--dry-run", "/whatif", "-whatif"})) {
        return Request::dry_run;
    }
    return std::nullopt;
}

// The switches installers and deployment systems pass to whatever they
// start (MSI's /quiet, /q, /qn, /passive and /norestart; NSIS's /S; Inno
// Setup's /silent and /verysilent), with '/' or '-'. The tool ignored every
// argument before it refused unknown ones, so callers may pass these and
// must keep working; nothing else is let through.
bool is_installer_switch(std::string_view arg) {
    if (arg.empty() || (arg.front() != '/' && arg.front() != '-')) {
        return false;
    }
    return is_one_of(arg.substr(1),
                     {"quiet", "q", "qn", "s", "silent", "verysilent", "norestart", "passive"});
}

// The characters a word processor or a web page puts where '-' or '/' was
// meant: an argument starting with one is named as such in the refusal.
struct LookAlike {
    char32_t cp;
    std::string_view name;
    char meant;
};
constexpr LookAlike look_alikes[] = {
    {0x00AD, "SOFT HYPHEN", '-'},
    {0x2010, "HYPHEN", '-'},
    {0x2011, "NON-BREAKING HYPHEN", '-'},
    {0x2012, "FIGURE DASH", '-'},
    {0x2013, "EN DASH", '-'},
    {0x2014, "EM DASH", '-'},
    {0x2015, "HORIZONTAL BAR", '-'},
    {0x2212, "MINUS SIGN", '-'},
    {0xFE58, "SMALL EM DASH", '-'},
    {0xFE63, "SMALL HYPHEN-MINUS", '-'},
    {0xFF0D, "FULLWIDTH HYPHEN-MINUS", '-'},
    {0x2044, "FRACTION SLASH", '/'},
    {0x2215, "DIVISION SLASH", '/'},
    {0x29F8, "BIG SOLIDUS", '/'},
    {0xFF0F, "FULLWIDTH SOLIDUS", '/'},
};

const LookAlike* look_alike_at_start(std::string_view arg) {
    const std::u32string points = code_points(arg.substr(0, 4));
    for (const LookAlike& look_alike : look_alikes) {
        if (!points.empty() && points.front() == look_alike.cp) {
            return &look_alike;
        }
    }
    return nullptr;
}

std::string quoted(std::string_view arg) {
    return '"' + ascii_text(arg) + '"';
}

// The refusal: the first line says what is wrong, the second that nothing
// happened and where to look.
std::string refusal(const std::string& what) {
    return "set-static-ip: " + what +
           "\nNothing was changed; run \"set-static-ip /?\" for the arguments it takes.\n";
}

std::string unknown_argument(std::string_view arg) {
    std::string what = "unknown argument " + quoted(arg);
    if (const LookAlike* look_alike = look_alike_at_start(arg)) {
        what += ": it starts with ";
        what += code_point_name(look_alike->cp);
        what += ' ';
        what += look_alike->name;
        what += ", not '";
        what += look_alike->meant;
        what += '\'';
    }
    return what;
}

// A value after "--log" that is a flag, or looks like one, is a forgotten
// file name: taken as one, "--log --dry-run" would change the network.
bool looks_like_a_flag(std::string_view arg) {
    return !arg.empty() && (arg.front() == '-' || arg.front() == '/' || look_alike_at_start(arg));
}

// The size of "--log=" or "/log:" (in any case) at the start of `arg`; 0
// when neither is there.
std::size_t log_prefix_size(std::string_view arg) {
    for (const std::string_view form : {std::string_view("--log="), std::string_view("/log:")}) {
        if (equal_in_any_case(arg.substr(0, form.size()), form)) {
            return form.size();
        }
    }
    return 0;
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& args) {
    CommandLine command;
    for (std::size_t i = 0; i < args.size() && !command.refusal; ++i) {
        const std::string_view arg = args[i];
        if (const std::optional<Request> asked = request_of(arg)) {
            // The enumerators stand in order of precedence.
            if (*asked > command.request) {
                command.request = *asked;
            }
            continue;
        }
        if (is_installer_switch(arg)) {
            continue;
        }
        std::optional<std::string_view> log_path;
        if (equal_in_any_case(arg, "--log")) {
            if (i + 1 == args.size() || looks_like_a_flag(args[i + 1])) {
                command.refusal = refusal(quoted(arg) + " needs a file name after it");
                break;
            }
            log_path = args[++i];
        } else if (const std::size_t prefix = log_prefix_size(arg)) {
            log_path = arg.substr(prefix);
            if (log_path->empty()) {
                command.refusal = refusal(quoted(arg) + " needs a file name in it");
                break;
            }
        }
        if (!log_path) {
            command.refusal = refusal(unknown_argument(arg));
        } else if (command.log_path) {
            command.refusal = refusal(quoted(arg) + " names a second log; a run writes one");
        } else {
            command.log_path = std::string(*log_path);
        }
    }
    return command;
}

}  // namespace ssip
