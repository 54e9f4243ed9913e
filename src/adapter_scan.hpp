// The adapter scan: list the adapters, pick those whose hardware address is
// the target, announce each one, hand it to netsh and confirm the change.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform.hpp"
#include "run_log.hpp"

namespace ssip {

// The line printed before netsh runs, line feed included. The name is shown
// inside quotes without escaping, and the line ends with a space before the
// line feed: scripts that read the tool's output match this exact text, so
// it stays as it is. (It shows "name=" joined to the quoted name, while the
// command itself passes them as two arguments.) The scan passes the built-in
// address and mask.
std::string announcement_line(std::string_view name, std::string_view address,
                              std::string_view mask);

// The line printed before netsh puts an adapter back on DHCP, line feed
// included: the run's line with "dhcp" in place of " static <address> <mask> ",
// and the name with control and format characters as <U+XXXX>
// (one_line_text()): no script matched this line before it came with the
// undo.
std::string undo_announcement_line(std::string_view name);

// What a run was asked for besides the change itself.
struct ScanOptions {
    // --if-needed: an adapter already as a run leaves it is left alone: no
    // line, no netsh.
    bool if_needed = false;
    // --wait: how long to wait for a matching adapter (list_for_run()).
    std::optional<unsigned> wait_seconds;
    // --undo: put back on DHCP every matching adapter set_by_this_tool(),
    // and leave every other one alone.
    bool undo = false;
};

// Just before netsh starts for `match`: the adapter as it is now, asked for
// by its LUID, so that netsh gets the name it has then. nullopt when it is
// gone or no longer has the target hardware address; that is reported on
// standard error as
//   set-static-ip: "<name>" is no longer listed with <mac>; left alone
// and in the record.
std::optional<AdapterEntry> still_the_match(Platform& platform, const AdapterEntry& match,
                                            RunLog* log);

// Walks the adapter list once and configures every match in list order:
// the announcement line, netsh, then the confirmation (change_confirmation.hpp);
// with options.undo, undoes it instead (adapter_undo.hpp).
// A change netsh refused, or one the adapter does not show, is reported on
// standard error and the walk goes on. Returns false when some change did
// not take; throws Failure when the run must end early. With a log, the
// list, each refusal and each verdict are added to its record.
bool run_scan(Platform& platform, RunLog* log = nullptr, const ScanOptions& options = {});

}  // namespace ssip
