// How one adapter stands against what a run leaves on it. The scan's
// confirmation after netsh, --check, --if-needed, the dry run and the record
// all judge an adapter here, and show what it has with ipv4_text().
//
// A run leaves an adapter with exactly one unicast IPv4 address, the built-in
// one with the mask's prefix length, and DHCP for IPv4 off:
//
//   standing     its IPv4 addresses           DHCP  that address's DAD state
//   as_asked     exactly address/prefix       off   preferred
//   tentative    exactly address/prefix       off   tentative (still being checked)
//   duplicate    exactly address/prefix       off   duplicate (another device has it)
//   other_state  exactly address/prefix       off   invalid or deprecated
//   absent       the address is not among them (with any prefix); DHCP either way
//   differs      the address among others, with another prefix, or DHCP on
#pragma once

#include <string>

#include "platform.hpp"

namespace ssip {

enum class Standing {
    as_asked,
    tentative,
    duplicate,
    other_state,
    absent,
    differs,
};

// True when the adapter's hardware-address text is the target's, byte for
// byte: an adapter without one never matches.
bool is_target(const AdapterEntry& adapter);

Standing standing_of(const AdapterEntry& adapter);

// What --check, --if-needed and the dry run count as done: the address and
// DHCP as a run leaves them, and no other device using the address (whether
// detection has finished does not matter to them).
bool as_a_run_leaves_it(Standing standing);

// "IPv4 10.1.2.3/24, 169.254.7.1/16": the adapter's IPv4 addresses with
// their prefix lengths, in list order ("no IPv4 address" when it has none),
// an address that is not preferred followed by its state ("(tentative)"),
// and ", DHCP on" when DHCP for IPv4 is on.
std::string ipv4_text(const AdapterEntry& adapter);

// Why an adapter that is not as_asked is not, for a line that names it:
// "has IPv4 10.1.2.3/24, DHCP on", or for a duplicate "another device on the
// network already uses <address>".
std::string standing_text(const AdapterEntry& adapter, Standing standing);

// "192.168.55.100/24": the built-in address as the system lists it once set.
std::string wanted_address_text();

}  // namespace ssip
