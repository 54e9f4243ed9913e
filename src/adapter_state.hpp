// How one adapter stands against what a run leaves on it. The scan's
// confirmation after netsh, --check, --if-needed, the dry run and the record
// all judge an adapter here, and show what it has with ipv4_text().
//
// A run leaves an adapter with exactly one unicast IPv4 address, the built-in
// one with the mask's prefix length, and DHCP for IPv4 off; and it leaves the
// stored configuration (what Windows applies whenever the link comes up)
// static with exactly the built-in address and mask. A connected adapter is
// judged by what it has; one without link by what it stores, since Windows
// may list a static address on it or not, and a 169.254 one beside it:
//
//   link  standing     its IPv4 addresses           DHCP  that address's DAD state
//   up    as_asked     exactly address/prefix       off   preferred
//   up    tentative    exactly address/prefix       off   tentative (still being checked)
//   up    duplicate    exactly address/prefix       off   duplicate (another device has it)
//   up    other_state  exactly address/prefix       off   invalid or deprecated
//   up    absent       the address is not among them (with any prefix); DHCP either way
//   up    differs      the address among others, with another prefix, or DHCP on
//   down  stored       stored: static, exactly the address and exactly the mask
//   down  not_stored   stored: anything else, or nothing
#pragma once

#include <cstddef>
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
    stored,
    not_stored,
};

// True when the adapter's hardware-address text is the target's, byte for
// byte: an adapter without one never matches.
bool is_target(const AdapterEntry& adapter);

Standing standing_of(const AdapterEntry& adapter);

// What --check, --if-needed and the dry run count as done: the address and
// DHCP as a run leaves them, and no other device using the address (whether
// detection has finished does not matter to them).
bool as_a_run_leaves_it(Standing standing);

// The stored configuration as a run leaves it: EnableDHCP 0, and the
// address and mask each exactly the one built-in value.
bool stored_as_a_run_leaves_it(const AdapterEntry& adapter);

// What the adapter stores: "DHCP", "static 10.1.2.3 255.255.255.0" (with
// ", " between pairs, "(no mask)" or "(no address)" where one has no
// partner, "static, no address" for none), or "nothing" without a stored
// configuration; the values of an unexpected type or size instead, when
// there are any ("EnableDHCP of type REG_SZ"). What the registry holds may be
// of any length: past stored_text_cap characters the text is cut, with "…"
// and its whole length (capped_text()). Shown raw: a line escapes it.
std::string stored_text(const AdapterEntry& adapter);

// How many characters of what an adapter stores stored_text() shows.
inline constexpr std::size_t stored_text_cap = 256;

// True when the built-in address is among the adapter's live IPv4
// addresses, with any prefix length.
bool lists_the_address(const AdapterEntry& adapter);

// What an undo takes back: the built-in address alone with the mask's
// prefix length (in any state of detection) and DHCP off, or the stored
// configuration as a run leaves it (which has DHCP off). Anything else was
// not set by this tool: an address that DHCP gave is the DHCP server's,
// even when it is the built-in one.
bool set_by_this_tool(const AdapterEntry& adapter);

// The built-in address is among the adapter's live addresses with DHCP on:
// a DHCP server gave it, and an undo leaves it alone, saying so.
bool address_from_dhcp(const AdapterEntry& adapter);

// "has <ipv4_text()>; stores <stored_text()>": everything an undo looks at.
std::string held_text(const AdapterEntry& adapter);

// "IPv4 10.1.2.3/24, 169.254.7.1/16": the adapter's IPv4 addresses with
// their prefix lengths, in list order ("no IPv4 address" when it has none),
// an address that is not preferred followed by its state ("(tentative)"),
// and ", DHCP on" when DHCP for IPv4 is on.
std::string ipv4_text(const AdapterEntry& adapter);

// Why an adapter that is not as_asked is not, for a line that names it:
// "has IPv4 10.1.2.3/24, DHCP on", or for a duplicate "another device on the
// network already uses <address>"; without link "not connected; stores
// <stored_text()>".
std::string standing_text(const AdapterEntry& adapter, Standing standing);

// "192.168.55.100/24": the built-in address as the system lists it once set.
std::string wanted_address_text();

}  // namespace ssip
