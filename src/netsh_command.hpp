// Running netsh for one adapter: the argument list, where netsh.exe is taken
// from, and the Windows command line that carries the arguments to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.hpp"

namespace ssip {

// The program name on netsh's command line, and its file.
inline constexpr std::string_view netsh_program = "netsh";
inline constexpr std::string_view netsh_file = "netsh.exe";

// The nine arguments after the program name, the last of them `mask`.
// "name=" is an argument of its own and the adapter name the next one, never
// one "name=<adapter>" argument: netsh takes the keyword apart from its value,
// so the pair stays split even though the announcement line shows it joined.
std::vector<std::string> netsh_arguments(std::string_view name, std::string_view address,
                                         std::string_view mask);

// The seven arguments that put the adapter back on DHCP, the last of them
// "dhcp"; "name=" apart from the name, as above.
std::vector<std::string> netsh_dhcp_arguments(std::string_view name);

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

// `directory` joined with `file` by one backslash.
std::string join_path(std::string_view directory, std::string_view file);

// Where netsh.exe is taken from: the system directory, and nowhere else.
// netsh is part of Windows and always there; a netsh.exe beside the tool,
// in the working directory, in the Windows directory or on PATH could have
// been put there by anyone who can write to that folder, and would run with
// the tool's rights.
struct NetshLocation {
    std::string directory;  // the system directory, also netsh's working directory
    std::string path;       // directory\netsh.exe
};

// The system directory's netsh.exe, whether or not it is there; nullopt
// when the system directory cannot be determined.
std::optional<NetshLocation> netsh_location(Platform& platform);

// netsh_location() when something is at its path. Otherwise throws Failure
// "failed to execute process: program not found: <path>" (or, without a
// system directory, "...: program not found: the system directory cannot
// be determined").
NetshLocation find_netsh(Platform& platform);

// The netsh command line for one adapter, with `address` and the built-in
// mask, exactly as it is started.
std::string netsh_command_line(std::string_view name, std::string_view address);

// The netsh command line that puts one adapter back on DHCP.
std::string netsh_dhcp_command_line(std::string_view name);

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

// The same for netsh_dhcp_command_line(): the same netsh.exe, handles and
// verdict on netsh's own refusal.
std::optional<NetshRefusal> set_adapter_dhcp(Platform& platform, std::string_view name);

// The prefix of every launch failure.
inline constexpr std::string_view launch_failure_prefix = "failed to execute process: ";
// What follows it when netsh.exe is not where it must be, before the path.
inline constexpr std::string_view program_not_found = "program not found";
// Instead of the path, when the system directory cannot be determined.
inline constexpr std::string_view no_system_directory = "the system directory cannot be determined";

}  // namespace ssip
