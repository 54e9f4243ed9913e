// The IP Helper API, loaded at run time from the system directory rather
// than imported: an import of iphlpapi.dll (not a KnownDLL) would be looked
// for beside the exe first, before wmain() could say otherwise.
#pragma once

#include "win32/system_dlls.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

// The DLL and the functions looked up in it: the system's, unless a test
// names others.
struct IpHelperNames {
    const wchar_t* dll = L"iphlpapi.dll";
    const char* get_adapters_addresses = "GetAdaptersAddresses";
    const char* convert_interface_luid_to_index = "ConvertInterfaceLuidToIndex";
    const char* get_if_entry2 = "GetIfEntry2";
    const char* get_unicast_ip_address_table = "GetUnicastIpAddressTable";
    const char* free_mib_table = "FreeMibTable";
};

// The functions the listing and the look at one adapter call, valid as long
// as `dll` is held.
struct IpHelper {
    SystemDll dll;
    decltype(&::GetAdaptersAddresses) get_adapters_addresses = nullptr;
    decltype(&::ConvertInterfaceLuidToIndex) convert_interface_luid_to_index = nullptr;
    decltype(&::GetIfEntry2) get_if_entry2 = nullptr;
    decltype(&::GetUnicastIpAddressTable) get_unicast_ip_address_table = nullptr;
    decltype(&::FreeMibTable) free_mib_table = nullptr;
};

// Loads the DLL from the system directory and looks every function up.
// Throws Failure "failed to list network adapters: ..." that names the DLL
// or the function missing, with the system's description.
IpHelper load_ip_helper(const IpHelperNames& names = {});

}  // namespace ssip::win32
