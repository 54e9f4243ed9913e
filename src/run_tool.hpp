// One run of the tool from start to exit status: where the status is
// decided, and where whatever ends a run early is caught and reported.
#pragma once

#include "platform.hpp"

namespace ssip {

inline constexpr int exit_success = 0;
inline constexpr int exit_netsh_failed = 1;  // netsh refused the change for some adapter
inline constexpr int exit_stopped = 101;     // the run had to stop; the reason is on stderr

// The whole run, as main() has it: the scan, with whatever ends it early (a
// Failure, no memory, any other exception) written to standard error as
// "set-static-ip: <reason>" and answered with exit_stopped. Otherwise
// exit_success, or exit_netsh_failed when netsh refused some change.
int run_tool(Platform& platform) noexcept;

}  // namespace ssip
