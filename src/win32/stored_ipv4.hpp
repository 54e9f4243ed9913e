// The IPv4 configuration Windows keeps for an adapter, as netsh writes it:
// HKLM\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{AdapterName},
// where {AdapterName} is the GUID text of the adapter's record, with
// EnableDHCP (REG_DWORD, 1 for DHCP), IPAddress and SubnetMask (REG_MULTI_SZ;
// 0.0.0.0 with DHCP).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

// The key's path under HKLM for the adapter named `adapter_name` ("{GUID}").
std::wstring interface_key_path(std::string_view adapter_name);

// RegOpenKeyExW, or a stand-in for it in tests: opens `path` under `root`
// with `access` into `opened`.
using KeyOpener =
    std::function<LSTATUS(HKEY root, const wchar_t* path, REGSAM access, HKEY* opened)>;

// The system's RegOpenKeyExW.
LSTATUS open_registry_key(HKEY root, const wchar_t* path, REGSAM access, HKEY* opened);

// The three values under `root`\`path`, the key opened by `open` for
// reading alone (the tool's --check and --dry-run run as standard users
// too, who may read the key and nothing more). nullopt when the key or any
// of the values is missing (there is then no stored configuration to
// judge); an empty multi-string is a list of none. A value of another type
// than netsh writes, or a REG_DWORD of another size than 4 bytes or a
// REG_MULTI_SZ of an odd number of bytes, is not read but named in
// StoredIpv4::unexpected. Throws Failure naming the key when the system
// answers anything else.
std::optional<StoredIpv4> read_stored_ipv4(HKEY root, const std::wstring& path,
                                           const KeyOpener& open = open_registry_key);

// read_stored_ipv4() of the adapter's key under HKLM.
std::optional<StoredIpv4> stored_ipv4_of(std::string_view adapter_name);

}  // namespace ssip::win32
