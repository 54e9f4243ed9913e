#include "command_line.hpp"

#include <string_view>

namespace ssip {

namespace {

bool is_help(std::string_view arg) {
    // The slash forms are Windows' own and are taken in any case.
    const bool slash_form =
        arg.size() == 2 && arg[0] == '/' && (arg[1] == '?' || arg[1] == 'h' || arg[1] == 'H');
    return slash_form || arg == "-?" || arg == "-h" || arg == "--help";
}

}  // namespace

Request read_command_line(const std::vector<std::string>& args) {
    Request request = Request::run;
    for (const std::string& arg : args) {
        Request asked = Request::run;
        if (is_help(arg)) {
            asked = Request::help;
        } else if (arg == "--version") {
            asked = Request::version;
        } else if (arg == "--dry-run") {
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
