#include "win32/adapter_list.hpp"

#include <cwchar>

#include "adapter_query.hpp"
#include "mac_text.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

AdapterEntry adapter_entry(const IP_ADAPTER_ADDRESSES& adapter, const LuidToIndex& to_index) {
    AdapterEntry entry;

    std::optional<std::string> name =
        narrow(adapter.FriendlyName, std::wcslen(adapter.FriendlyName));
    if (!name) {
        fail_listing_invalid_name();
    }
    entry.name = std::move(*name);

    // Nothing reads the index, but an adapter whose index cannot be derived
    // is one the system does not fully know, and that fails the listing.
    NET_IFINDEX index = 0;
    const NETIO_STATUS status = to_index(adapter.Luid, index);
    if (status != NO_ERROR) {
        // NETIO_STATUS is a DWORD: shown unsigned, unlike the query's answers.
        fail_listing("ConvertInterfaceLuidToIndex", static_cast<std::uint32_t>(status));
    }

    entry.mac = format_mac(adapter.PhysicalAddress, adapter.PhysicalAddressLength);
    return entry;
}

}  // namespace

std::vector<AdapterEntry> adapter_entries(const IP_ADAPTER_ADDRESSES* first,
                                          const LuidToIndex& to_index) {
    std::vector<AdapterEntry> adapters;
    for (const IP_ADAPTER_ADDRESSES* adapter = first; adapter; adapter = adapter->Next) {
        adapters.push_back(adapter_entry(*adapter, to_index));
    }
    return adapters;
}

std::vector<AdapterEntry> list_system_adapters(const IpHelperNames& names) {
    const IpHelper ip_helper = load_ip_helper(names);
    const QueryBuffer buffer = query_adapters([&ip_helper](void* data, std::uint32_t& size) {
        ULONG length = size;
        const ULONG answer =
            ip_helper.get_adapters_addresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr,
                                             static_cast<IP_ADAPTER_ADDRESSES*>(data), &length);
        size = length;
        return static_cast<std::uint32_t>(answer);
    });
    return adapter_entries(static_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()),
                           [&ip_helper](const NET_LUID& luid, NET_IFINDEX& index) {
                               return ip_helper.convert_interface_luid_to_index(&luid, &index);
                           });
}

}  // namespace ssip::win32
