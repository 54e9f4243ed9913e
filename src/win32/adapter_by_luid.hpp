// One adapter, asked for by its LUID alone: what the confirmation after
// netsh and the look just before it need, without listing every adapter
// (and deriving every interface index) again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform.hpp"
#include "win32/adapter_list.hpp"
#include "win32/ip_helper.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

// "{0A1B2C3D-...}": a GUID as an adapter record's AdapterName spells it.
std::string guid_text(const GUID& guid);

// The entry of the interface `row` (GetIfEntry2's: alias, physical address,
// operational status, interface GUID) with its IPv4 addresses from `table`
// (GetUnicastIpAddressTable's; the rows of other interfaces or families are
// skipped) and what `stored_of` reads for its GUID. DHCP is what the stored
// configuration says: neither call reports it. Throws Failure when the alias
// is not valid UTF-16.
AdapterEntry adapter_entry_of(const MIB_IF_ROW2& row, const MIB_UNICASTIPADDRESS_TABLE& table,
                              const StoredReader& stored_of);

// GetIfEntry2 for `luid`, and for LookFor::state GetUnicastIpAddressTable(AF_INET)
// and the registry too, with IP Helper loaded from the system directory.
// nullopt when the system has no interface with that LUID; throws Failure
// when a call fails otherwise.
std::optional<AdapterEntry> system_adapter_by_luid(std::uint64_t luid, LookFor what,
                                                   const IpHelperNames& names = {});

}  // namespace ssip::win32
