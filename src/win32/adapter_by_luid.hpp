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
// skipped) and what `stored_of` reads for its GUID (nothing when it is
// empty). DHCP is what the stored configuration says: neither call reports
// it. Throws Failure when the alias is not valid UTF-16.
AdapterEntry adapter_entry_of(const MIB_IF_ROW2& row, const MIB_UNICASTIPADDRESS_TABLE& table,
                              const StoredReader& stored_of);

// GetIfEntry2 for `luid`, then for `details` GetUnicastIpAddressTable(AF_INET)
// and the registry. nullopt when the system has no interface with that
// LUID; throws Failure when either call fails otherwise.
std::optional<AdapterEntry> system_adapter_by_luid(const IpHelper& ip_helper, std::uint64_t luid,
                                                   const AdapterDetails& details);

// The same, everything asked for, with IP Helper loaded from the system
// directory for this look alone.
std::optional<AdapterEntry> system_adapter_by_luid(std::uint64_t luid,
                                                   const IpHelperNames& names = {});

}  // namespace ssip::win32
