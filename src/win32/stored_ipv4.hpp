// The IPv4 configuration Windows keeps for an adapter, as netsh writes it:
// HKLM\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{AdapterName},
// where {AdapterName} is the GUID text of the adapter's record, with
// EnableDHCP (REG_DWORD, 1 for DHCP), IPAddress and SubnetMask (REG_MULTI_SZ;
// 0.0.0.0 with DHCP).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

// The key's path under HKLM for the adapter named `adapter_name` ("{GUID}").
std::wstring interface_key_path(std::string_view adapter_name);

// The three values under `root`\`path`, opened with KEY_READ. nullopt when
// the key or any of the values is missing (there is then no stored
// configuration to judge); an empty multi-string is a list of none. Throws
// Failure naming the key when the system answers anything else.
std::optional<StoredIpv4> read_stored_ipv4(HKEY root, const std::wstring& path);

// read_stored_ipv4() of the adapter's key under HKLM.
std::optional<StoredIpv4> stored_ipv4_of(std::string_view adapter_name);

}  // namespace ssip::win32
