// --check: is this machine already as a run leaves it? For configuration
// management (a detection script, a compliance test, a check mode), which
// must ask without changing anything: it lists the adapters and starts
// nothing. One line for each matching adapter, then a summary; there is
// always at least one line, since a detection script wants output with its 0:
//
//   as asked  "<name>" has IPv4 <address>/<prefix>
//   differs   "<name>" has IPv4 10.1.2.3/24, DHCP on
//   differs   "<name>" another device on the network already uses <address>
//   nothing to do: <n> matching adapter(s) as a run leaves them (<m> listed)
//   a run would change <k> of <n> matching adapters (<m> listed)
//   nothing to do: no adapter matches <mac> (<m> listed)
//
// Without link, an adapter is judged by what it stores (adapter_state.hpp):
//
//   as asked  "<name>" not connected; stores static <address> <mask>
//   differs   "<name>" not connected; stores DHCP
//
// With --undo it asks instead whether an undo would change anything (the
// answer an uninstall detection or an "absent" state needs):
//
//   set by this tool "<name>" has IPv4 <address>/<prefix>; stores static <address> <mask>
//   not set by this tool "<name>" has IPv4 10.1.2.3/24; stores DHCP
//   nothing to undo: <n> matching adapter(s) not set by this tool (<m> listed)
//   an undo would change <k> of <n> matching adapter(s) (<m> listed)
//   nothing to undo: no adapter matches <mac> (<m> listed)
#pragma once

#include <optional>

#include "platform.hpp"
#include "request_aim.hpp"
#include "run_log.hpp"

namespace ssip {

// Lists the adapters as a run does (with --wait, waiting as a run does) and
// prints the report. True when every matching adapter is as a run leaves it
// (as_a_run_leaves_it()), or none matches; false when a run would change
// something. Aiming at DHCP again (--undo): true when no matching adapter is
// set_by_this_tool(), false when an undo would change one. Throws Failure when the run must stop.
// With a log, the list and each adapter's standing are added to its record.
bool run_check(Platform& platform, RunLog* log = nullptr,
               std::optional<unsigned> wait_seconds = std::nullopt,
               Aim aim = Aim::built_in_address);

}  // namespace ssip
