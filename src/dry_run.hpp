// --dry-run: the adapters as a real run lists them, which of them match, and
// for each match the netsh that would run; nothing is started.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform.hpp"
#include "request_aim.hpp"
#include "run_log.hpp"

namespace ssip {

// The last line of the report, line feed included: that nothing matched, or
// how many of how many adapters match and how often netsh would run.
std::string dry_run_summary(std::size_t matches, std::size_t adapters);

// The same for an undo: how many matches were set by this tool, and how
// often netsh would run.
std::string dry_run_undo_summary(std::size_t ours, std::size_t matches, std::size_t adapters);

// Lists the adapters exactly as a real run does (its failures end the run
// the same way, before anything is written) and then prints the report:
//
//   set-static-ip <version> dry run: nothing is changed.
//   Looking for <mac> to set <address> mask <mask>.
//   match     "<name>" <mac>
//             has <ipv4_text(), what the listing gave>
//             not connected; stores <stored_text()>   (without link: what it is judged by)
//             already as a run leaves it (--if-needed skips it) | not as a run leaves it
//             would run: <the system directory's netsh.exe>
//             command line: <the command line the real run starts>
//   no match  "<name>" <mac, or "(no hardware address)">
//   <summary>
//
// Adapters are in list order, names as they are. When netsh.exe is not
// there, the "would run:" line says so, with the path, and the report goes
// on. Throws Failure when the run must stop (the listing, or a failed write
// of the report). With a log, the list is added to its record. With
// `wait_seconds`, it waits for a match as a run does (list_for_run()).
//
// Aiming at DHCP again (--undo), the report is that of an undo ("dry run, undo: nothing is
// changed."): for each match "has ...", "stores ...", whether it was set by
// this tool, and only for those the netsh that puts it back on DHCP.
void run_dry(Platform& platform, RunLog* log = nullptr,
             std::optional<unsigned> wait_seconds = std::nullopt, Aim aim = Aim::built_in_address);

}  // namespace ssip
