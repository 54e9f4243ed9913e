/*
 * Lists every adapter that GetAdaptersAddresses reports, through query_adapters' buffer, and turns
 * the record chain into AdapterEntry values in chain order. Each record must give a valid UTF-16
 * friendly name and an index derivable from its LUID, or the whole listing throws. The record's
 * unicast IPv4 addresses are kept when details ask for them. The registry is read only for records
 * that match the target. dotted_decimal and dad_state convert system values to the seam's forms,
 * for this file and for the by-LUID lookup.
 */
#include "win32/adapter_list.hpp"

#include <cwchar>

#include "adapter_query.hpp"
#include "adapter_state.hpp"
#include "mac_text.hpp"
#include "text.hpp"
#include "win32/stored_ipv4.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

std::string dotted_decimal(const IN_ADDR& address) {
    const auto& bytes = address.S_un.S_un_b;
    std::string text;
    for (const UCHAR byte : {bytes.s_b1, bytes.s_b2, bytes.s_b3, bytes.s_b4}) {
        if (!text.empty()) {
            text += '.';
        }
        text += decimal(byte);
    }
    return text;
}

// IpDadStateInvalid, and any value outside the cases listed, falls through to DadState::invalid.
DadState dad_state(IP_DAD_STATE state) {
    switch (state) {
        case IpDadStateTentative:
            return DadState::tentative;
        case IpDadStateDuplicate:
            return DadState::duplicate;
        case IpDadStateDeprecated:
            return DadState::deprecated;
        case IpDadStatePreferred:
            return DadState::preferred;
        case IpDadStateInvalid:
            break;
    }
    return DadState::invalid;
}

namespace {

// The adapter's unicast IPv4 addresses, in the record's order. (Not
// inet_ntop: that is ws2_32's, a DLL the tool does not otherwise load.)
std::vector<Ipv4Address> ipv4_addresses(const IP_ADAPTER_ADDRESSES& adapter) {
    std::vector<Ipv4Address> addresses;
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter.FirstUnicastAddress; unicast;
         unicast = unicast->Next) {
        const SOCKET_ADDRESS& socket_address = unicast->Address;
        // AF_UNSPEC also returns IPv6 rows, and those are skipped here; the length check makes the
        // sockaddr_in read stay within what the record reports.
        if (socket_address.lpSockaddr == nullptr ||
            socket_address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in)) ||
            socket_address.lpSockaddr->sa_family != AF_INET) {
            continue;
        }
        const auto* in = reinterpret_cast<const sockaddr_in*>(socket_address.lpSockaddr);
        addresses.push_back({dotted_decimal(in->sin_addr), unicast->OnLinkPrefixLength,
                             dad_state(unicast->DadState)});
    }
    return addresses;
}

AdapterEntry adapter_entry(const IP_ADAPTER_ADDRESSES& adapter, const LuidToIndex& to_index,
                           const StoredReader& stored_of, const AdapterDetails& details) {
    AdapterEntry entry;

    // FriendlyName's length comes from its terminator; a name that does not convert fails the
    // whole listing.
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
    // Otherwise ipv4 stays empty.
    if (details.ipv4) {
        entry.ipv4 = ipv4_addresses(adapter);
    }
    entry.luid = adapter.Luid.Value;
    entry.connected = adapter.OperStatus == IfOperStatusUp;
    // IP_ADAPTER_DHCP_ENABLED is DHCP for IPv4 (DHCPv6 has a flag of its own).
    entry.dhcp_enabled = (adapter.Flags & IP_ADAPTER_DHCP_ENABLED) != 0;
    // Only a match is ever judged: the other adapters' keys are not read.
    if (details.stored && adapter.AdapterName != nullptr && is_target(entry)) {
        entry.stored = stored_of(adapter.AdapterName);
    }
    return entry;
}

}  // namespace

std::vector<AdapterEntry> adapter_entries(const IP_ADAPTER_ADDRESSES* first,
                                          const LuidToIndex& to_index,
                                          const StoredReader& stored_of,
                                          const AdapterDetails& details) {
    std::vector<AdapterEntry> adapters;
    // The first record that fails throws, so either every record becomes an entry or the caller
    // gets nothing.
    for (const IP_ADAPTER_ADDRESSES* adapter = first; adapter; adapter = adapter->Next) {
        adapters.push_back(adapter_entry(*adapter, to_index, stored_of, details));
    }
    return adapters;
}

std::vector<AdapterEntry> list_system_adapters(const IpHelper& ip_helper,
                                               const AdapterDetails& details) {
    const QueryBuffer buffer = query_adapters([&ip_helper](void* data, std::uint32_t& size) {
        // The size goes in and, on an overflow answer, the size the system needs comes back out to
        // query_adapters, which chooses the next buffer.
        ULONG length = size;
        const ULONG answer =
            ip_helper.get_adapters_addresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr,
                                             static_cast<IP_ADAPTER_ADDRESSES*>(data), &length);
        size = length;
        return static_cast<std::uint32_t>(answer);
    });
    // The buffer lives until this call returns; entries hold their own strings, not pointers into
    // it.
    return adapter_entries(
        static_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()),
        [&ip_helper](const NET_LUID& luid, NET_IFINDEX& index) {
            // Captures ip_helper by reference, which is used only while adapter_entries runs.
            return ip_helper.convert_interface_luid_to_index(&luid, &index);
        },
        stored_ipv4_of, details);
}

std::vector<AdapterEntry> list_system_adapters(const IpHelperNames& names) {
    // The loaded IP Helper lasts only for this one listing.
    return list_system_adapters(load_ip_helper(names), AdapterDetails{});
}

}  // namespace ssip::win32
