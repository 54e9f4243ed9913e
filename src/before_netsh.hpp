// What a matching adapter goes through just before its netsh, for a run and
// for an undo alike: it is asked for again by its LUID, so that netsh gets
// the name it has then, and the line that says what is about to run is
// printed.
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
// included: the run's line with "dhcp" in place of " static <address> <mask> ".
std::string undo_announcement_line(std::string_view name);

// Just before netsh starts for `match`: the adapter as it is now, asked for
// by its LUID, so that netsh gets the name it has then. nullopt when it is
// gone or no longer has the target hardware address; that is reported on
// standard error as
//   set-static-ip: "<name>" is no longer listed with <mac>; left alone
// and in the record.
std::optional<AdapterEntry> still_the_match(Platform& platform, const AdapterEntry& match,
                                            RunLog* log);

}  // namespace ssip
