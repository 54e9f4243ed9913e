// Running netsh for one adapter: the argument list, where netsh.exe is found,
// and the Windows command line that carries the arguments to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.hpp"

namespace ssip {

inline constexpr std::string_view netsh_program = "netsh";

// The nine arguments after the program name, the last of them `mask`.
// "name=" is an argument of its own and the adapter name the next one, never
// one "name=<adapter>" argument: netsh takes the keyword apart from its value,
// so the pair stays split even though the announcement line shows it joined.
std::vector<std::string> netsh_arguments(std::string_view name, std::string_view address,
                                         std::string_view mask);

// Appends one argument to a command line the way the Microsoft C run-time
// (and CommandLineToArgvW) will split it back:
//
//   argument                      written as
//   ----------------------------  ---------------------------------------
//   empty                         ""
//   contains a space or a tab     enclosed in double quotes
//   anything else                 bare (no other character forces quotes)
//   "                             \"      (quoted or not)
//   n backslashes then "          2n+1 backslashes then "
//   n backslashes at the end      2n backslashes when quoted, n when bare
//   any other character           unchanged, backslashes elsewhere too
void append_argument(std::string& command_line, std::string_view argument);

// "netsh" (quoted, as given, not the path found) followed by each argument.
// Throws Failure "nul byte found in provided data" for an argument holding a
// zero character, which a command line cannot carry.
std::string build_command_line(std::string_view program, const std::vector<std::string>& arguments);

// Splits a PATH value into its directories: ';' separates entries, a double
// quote opens or closes a stretch in which ';' is part of the entry, the
// quotes themselves are dropped, and empty entries are skipped.
std::vector<std::string> split_path_list(std::string_view path);

// True for "X:\..." (either separator) and for paths beginning with two
// separators (UNC and device paths).
bool is_absolute_path(std::string_view path);

// `directory` joined with `file` by one backslash.
std::string join_path(std::string_view directory, std::string_view file);

// Looks for `<program>.exe` in, in this order:
//   1. the directory of the running program;
//   2. the system directory;
//   3. the Windows directory;
//   4. each PATH entry, in order.
// A place that cannot be determined is skipped. A relative candidate is made
// absolute against the working directory before it is tested. The first
// candidate that exists at all wins, even a directory. The working directory
// is not a place of its own. nullopt when no place has it.
std::optional<std::string> search_executable(Platform& platform, std::string_view program);

// search_executable(), throwing Failure "program not found" (after the
// launch failure prefix) when nothing is found.
std::string find_executable(Platform& platform, std::string_view program);

// The netsh command line for one adapter, with `address` and the built-in
// mask, exactly as it is started.
std::string netsh_command_line(std::string_view name, std::string_view address);

// A netsh that refused the change: its status, and what it wrote (standard
// output then standard error, as UTF-8).
struct NetshRefusal {
    std::uint32_t exit_status = 0;
    std::string words;
};

// Runs netsh for one adapter, with `address` and the built-in mask, and
// returns once it has exited. nullopt when it
// exited with status 0; otherwise it has written netsh_failure_report() to
// standard error, with what netsh wrote. Throws Failure when netsh cannot be
// started or followed to its end.
std::optional<NetshRefusal> set_adapter_address(Platform& platform, std::string_view name,
                                                std::string_view address);

// The prefix of every launch failure.
inline constexpr std::string_view launch_failure_prefix = "failed to execute process: ";
// What follows it when the program is nowhere to be found.
inline constexpr std::string_view program_not_found = "program not found";

}  // namespace ssip
