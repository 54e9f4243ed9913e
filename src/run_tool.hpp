// One run of the tool from start to exit status: where the status is
// decided, and where whatever ends a run early is caught and reported.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform.hpp"

namespace ssip {

inline constexpr int exit_success = 0;
// netsh refused the change for some adapter, or the adapter does not hold
// the address afterwards; after --check: a run would change something.
inline constexpr int exit_not_done = 1;
inline constexpr int exit_stopped = 101;  // the run had to stop; the reason is on stderr
// ERROR_BAD_ARGUMENTS, which Task Scheduler and deployment consoles show as
// "One or more arguments are not correct": an argument was not understood,
// and nothing was done.
inline constexpr int exit_bad_arguments = 160;

// The whole run, as the entry point has it, for the arguments after the program name
// (UTF-8): help or the version printed, the dry run, or the scan, with the
// record of --log; --check. An argument that is not understood is refused on
// standard error with exit_bad_arguments before anything else. Whatever
// ends a run early (a Failure, no memory, any other exception) is written to
// standard error as "set-static-ip: <reason>" and answered with
// exit_stopped. Otherwise exit_success, or exit_not_done when some change
// did not take (or, for --check, a run would change something). The log's record ends with that
// status. A record that cannot be written is said on standard error; it
// makes the status exit_stopped before netsh ran for any adapter, and after
// that at least exit_not_done, never exit_stopped on its own.
int run_tool(Platform& platform, const std::vector<std::string>& args) noexcept;

// Writes "set-static-ip: <what><detail>" to standard error and returns
// exit_stopped; the entry point uses it for a run that ends before run_tool() starts.
int stop_run(Platform& platform, std::string_view what, std::string_view detail = {}) noexcept;

}  // namespace ssip
