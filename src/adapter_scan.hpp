// The adapter scan: list the adapters, pick those whose hardware address is
// the target, announce each one and hand it to netsh.
#pragma once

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

// True when the adapter's hardware-address text is the target's, byte for
// byte: an adapter without one never matches.
bool is_target(const AdapterEntry& adapter);

// "IPv4 10.1.2.3/24, 169.254.7.1/16": the adapter's IPv4 addresses with
// their prefix lengths, in list order; "no IPv4 address" when it has none.
std::string ipv4_text(const AdapterEntry& adapter);

// Walks the adapter list once and configures every match in list order,
// going on past a netsh that refused the change. Returns false when netsh
// refused it for some adapter; throws Failure when the run must end early.
// With a log, the list and each refusal are added to its record.
bool run_scan(Platform& platform, RunLog* log = nullptr);

}  // namespace ssip
