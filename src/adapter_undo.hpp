// --undo: the way back. Every matching adapter that holds what a run leaves
// (set_by_this_tool(): the built-in address alone, live, or the stored
// configuration as a run leaves it) is put back on DHCP with netsh; any
// other matching adapter is left alone, since what it holds was set by
// someone else:
//
//   netsh interface ipv4 set address name="<name>" dhcp
//
// is printed before netsh runs, as a run prints its line. After netsh exits
// 0 the adapter is asked for again by its LUID: it is back on DHCP when its
// stored configuration says DHCP and, on a connected adapter, the built-in
// address is gone from its addresses (asked again every confirm_interval_ms
// for confirm_bound_ms at most). Otherwise standard error says
//
//   set-static-ip: netsh exited 0, but "<name>" is not back on DHCP: <why>
//
// and the run's status is 1, as for a change that did not take.
#pragma once

#include <string>

#include "adapter_listing.hpp"
#include "platform.hpp"
#include "run_log.hpp"

namespace ssip {

// Undoes every match of `listing` in list order. False when some undo was
// refused or did not take, or a match was no longer there; throws Failure
// when the run must end early.
bool undo_matches(Platform& platform, const Listing& listing, RunLog* log);

// The adapter is back on DHCP, as an undo leaves it.
bool back_on_dhcp(const AdapterEntry& adapter);

}  // namespace ssip
