/*
 * Loads the IP Helper DLL through SystemDll and fills an IpHelper with its five functions, each
 * looked up by the name IpHelperNames gives; the first that cannot be found ends the run with a
 * listing failure that names it.
 */
#include "win32/ip_helper.hpp"

#include <cwchar>
#include <string>
#include <string_view>

#include "adapter_query.hpp"
#include "failure.hpp"
#include "win32/error.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

// Builds "<listing prefix><what>: <system description>" from the error code the caller passes.
[[noreturn]] void fail_loading(std::string_view what, DWORD error) {
    std::string message(listing_failure_prefix);
    message += what;
    message += ": ";
    message += describe_error(error);
    throw Failure(message);
}

// The function `name` of `dll`, as the pointer type `Function`.
template <typename Function>
Function find_function(const SystemDll& dll, const std::string& dll_name, const char* name) {
    // A null pointer means the lookup found nothing under that name.
    const auto found = dll.function<Function>(name);
    if (found == nullptr) {
        fail_loading("\"" + std::string(name) + "\" not found in " + dll_name, GetLastError());
    }
    return found;
}

}  // namespace

IpHelper load_ip_helper(const IpHelperNames& names) {
    // Narrowed lossily, since here it goes only into failure messages.
    const std::string dll_name = narrow_lossy(names.dll);
    IpHelper ip_helper;
    // An empty SystemDll, tested through its bool conversion, means the load failed.
    ip_helper.dll = SystemDll::load(names.dll);
    if (!ip_helper.dll) {
        fail_loading("cannot load " + dll_name + " from the system directory", GetLastError());
    }
    // decltype of each member gives the exact pointer type from the system headers for the lookup.
    ip_helper.get_adapters_addresses = find_function<decltype(ip_helper.get_adapters_addresses)>(
        ip_helper.dll, dll_name, names.get_adapters_addresses);
    ip_helper.convert_interface_luid_to_index =
        find_function<decltype(ip_helper.convert_interface_luid_to_index)>(
            ip_helper.dll, dll_name, names.convert_interface_luid_to_index);
    ip_helper.get_if_entry2 = find_function<decltype(ip_helper.get_if_entry2)>(
        ip_helper.dll, dll_name, names.get_if_entry2);
    ip_helper.get_unicast_ip_address_table =
        find_function<decltype(ip_helper.get_unicast_ip_address_table)>(
            ip_helper.dll, dll_name, names.get_unicast_ip_address_table);
    ip_helper.free_mib_table = find_function<decltype(ip_helper.free_mib_table)>(
        ip_helper.dll, dll_name, names.free_mib_table);
    // The DLL stays held in the result, since the pointers are valid only while it is loaded.
    return ip_helper;
}

}  // namespace ssip::win32
