// --undo: the way back. Every matching adapter that holds what a run leaves
// (set_by_this_tool(): the built-in address alone with DHCP off, live, or
// the stored configuration as a run leaves it) is put back on DHCP with
// netsh; any other matching adapter is left alone, since what it holds was
// set by someone else. One whose built-in address DHCP gave says so on
// standard output, since it looks like one a run set:
//
//   left alone "<name>": its address <address> came from DHCP, not from this tool
//
// Just before its netsh, the adapter is asked for again by its LUID and
// judged again by the same rule: one set by hand in the meantime (while an
// earlier match's netsh ran, say) is left alone too, said on standard output
// and recorded ("not set by this tool" with what it holds then):
//
//   left alone "<name>": no longer as this tool left it: has ...; stores ...
//
// Neither changes the status. For the others, netsh gets the name the look
// found, and
//
//   netsh interface ipv4 set address name="<name>" dhcp
//
// is printed before netsh runs, as a run prints its line (the name with
// control and format characters as <U+XXXX>). After netsh exits 0 the
// adapter is asked for again by its LUID: it is back on DHCP when its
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

// The adapter is back on DHCP, as an undo leaves it: its stored
// configuration, read whole, says DHCP.
bool back_on_dhcp(const AdapterEntry& adapter);

}  // namespace ssip
