#include "command_line.hpp"

#include <cstddef>
#include <string_view>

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

// Windows' slash forms, the short and long dash forms. Every flag is read in
// any case, as Windows reads switches: asking for help, the version or a dry
// run in whichever convention the administrator knows must never change the
// network.
bool is_help(std::string_view arg) {
    static constexpr std::string_view forms[] = {"/?", "/h",    "/help", "-?",
                                                 "-h", "-help", "--help"};
    for (const std::string_view form : forms) {
        if (equal_in_any_case(arg, form)) {
            return true;
        }
    }
    return false;
}

}  // namespace

Request read_command_line(const std::vector<std::string>& args) {
    Request request = Request::run;
    for (const std::string& arg : args) {
        Request asked = Request::run;
        if (is_help(arg)) {
            asked = Request::help;
        } else if (equal_in_any_case(arg, "--version")) {
            asked = Request::version;
        } else if (equal_in_any_case(arg, "--dry-run")) {
            asked = Request::dry_run;
        }
        // The enumerators stand in order of precedence.
        if (asked > request) {
            request = asked;
        }
    }
    return request;
}

}  // namespace ssip
