// The machine's network adapters, from the IP Helper API.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.hpp"
#include "win32/ip_helper.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

// ConvertInterfaceLuidToIndex, or a stand-in for it in tests.
using LuidToIndex = std::function<NETIO_STATUS(const NET_LUID& luid, NET_IFINDEX& index)>;

// The stored configuration of the adapter whose record names it
// `adapter_name` ("{GUID}"): stored_ipv4_of(), or a stand-in for it in tests.
using StoredReader = std::function<std::optional<StoredIpv4>(std::string_view adapter_name)>;

// Turns the record chain that starts at `first` into entries, in chain order,
// with `details`: each record's IPv4 addresses, and each match of the target
// hardware address with what `stored_of` reads for its AdapterName. Throws
// Failure when a name is not valid UTF-16 or `to_index` fails for a record:
// no partial list is returned.
std::vector<AdapterEntry> adapter_entries(const IP_ADAPTER_ADDRESSES* first,
                                          const LuidToIndex& to_index,
                                          const StoredReader& stored_of,
                                          const AdapterDetails& details = {});

// "192.168.55.100".
std::string dotted_decimal(const IN_ADDR& address);

// The system's IP_DAD_STATE as the seam has it.
DadState dad_state(IP_DAD_STATE state);

// GetAdaptersAddresses for all families with the prefix list, under the
// buffer policy of query_adapters(), then adapter_entries() with `details`,
// the stored configuration from stored_ipv4_of(). Throws Failure when the
// list cannot be obtained.
std::vector<AdapterEntry> list_system_adapters(const IpHelper& ip_helper,
                                               const AdapterDetails& details);

// The same, everything asked for, with IP Helper loaded from the system
// directory for this listing alone (load_ip_helper(names)).
std::vector<AdapterEntry> list_system_adapters(const IpHelperNames& names = {});

}  // namespace ssip::win32
