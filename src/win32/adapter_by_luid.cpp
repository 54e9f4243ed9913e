/*
 * Looks up a single interface by its LUID and builds its AdapterEntry. GetIfEntry2 supplies the
 * alias, hardware address, status and GUID. When asked, GetUnicastIpAddressTable supplies the IPv4
 * rows, filtered to that LUID, and the registry reader supplies the stored configuration, keyed by
 * guid_text of the interface GUID. MibTable takes ownership of the table as soon as the call
 * returns, so it is freed whatever the status, including when fail_listing throws.
 */
#include "win32/adapter_by_luid.hpp"

#include <cwchar>

#include "adapter_query.hpp"
#include "mac_text.hpp"
#include "win32/stored_ipv4.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

// Sole owner of a table IP Helper allocated.
class MibTable {
  public:
    MibTable(const IpHelper& ip_helper, MIB_UNICASTIPADDRESS_TABLE* table)
        : ip_helper_(ip_helper), table_(table) {}
    MibTable(const MibTable&) = delete;
    MibTable& operator=(const MibTable&) = delete;
    // A failed query can leave the pointer null, so the free is skipped then; the owner is built
    // before the status is checked, so both paths pass through here.
    ~MibTable() {
        if (table_ != nullptr) {
            ip_helper_.free_mib_table(table_);
        }
    }
    const MIB_UNICASTIPADDRESS_TABLE& get() const { return *table_; }

  private:
    const IpHelper& ip_helper_;
    MIB_UNICASTIPADDRESS_TABLE* table_;
};

// Emits `digits` hex digits, most significant first, with leading zeros: 0x2A with 4 digits gives
// shifts 12, 8, 4, 0 and "002A".
void append_hex(std::string& text, unsigned long value, int digits) {
    constexpr char hex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        text += hex[(value >> shift) & 0xF];
    }
}

}  // namespace

std::string guid_text(const GUID& guid) {
    std::string text = "{";
    append_hex(text, guid.Data1, 8);
    text += '-';
    append_hex(text, guid.Data2, 4);
    text += '-';
    append_hex(text, guid.Data3, 4);
    text += '-';
    // Data4's eight bytes print as two, then a hyphen, then six, completing the 8-4-4-4-12
    // grouping.
    for (int i = 0; i < 8; ++i) {
        if (i == 2) {
            text += '-';
        }
        append_hex(text, guid.Data4[i], 2);
    }
    text += '}';
    return text;
}

AdapterEntry adapter_entry_of(const MIB_IF_ROW2& row, const MIB_UNICASTIPADDRESS_TABLE& table,
                              const StoredReader& stored_of) {
    AdapterEntry entry;
    // The scan is bounded by the size of the Alias array, so a row with no terminator cannot be
    // read past its end.
    std::optional<std::string> name = narrow(row.Alias, wcsnlen(row.Alias, IF_MAX_STRING_SIZE + 1));
    if (!name) {
        fail_listing_invalid_name();
    }
    entry.name = std::move(*name);
    entry.mac = format_mac(row.PhysicalAddress, row.PhysicalAddressLength);
    entry.luid = row.InterfaceLuid.Value;
    entry.connected = row.OperStatus == IfOperStatusUp;
    // An empty table (NumEntries 0) yields no addresses; rows of other interfaces or of IPv6 are
    // skipped.
    for (ULONG i = 0; i < table.NumEntries; ++i) {
        const MIB_UNICASTIPADDRESS_ROW& address = table.Table[i];
        if (address.InterfaceLuid.Value != entry.luid || address.Address.si_family != AF_INET) {
            continue;
        }
        entry.ipv4.push_back({dotted_decimal(address.Address.Ipv4.sin_addr),
                              address.OnLinkPrefixLength, dad_state(address.DadState)});
    }
    if (stored_of) {
        entry.stored = stored_of(guid_text(row.InterfaceGuid));
    }
    // False both when no reader was given and when it found nothing.
    entry.dhcp_enabled = entry.stored && entry.stored->dhcp;
    return entry;
}

std::optional<AdapterEntry> system_adapter_by_luid(const IpHelper& ip_helper, std::uint64_t luid,
                                                   const AdapterDetails& details) {
    MIB_IF_ROW2 row{};
    row.InterfaceLuid.Value = luid;
    const DWORD status = ip_helper.get_if_entry2(&row);
    // Either code means the system has no interface with this LUID, which is an answer rather than
    // a failure.
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_NOT_FOUND) {
        return std::nullopt;
    }
    if (status != NO_ERROR) {
        fail_listing("GetIfEntry2", status);
    }
    // An empty reader makes adapter_entry_of skip the registry entirely.
    const StoredReader stored_of = details.stored ? StoredReader(stored_ipv4_of) : StoredReader();
    if (!details.ipv4) {
        // Value-initialized, so NumEntries is 0 and the address loop does not run.
        const MIB_UNICASTIPADDRESS_TABLE none{};
        return adapter_entry_of(row, none, stored_of);
    }
    MIB_UNICASTIPADDRESS_TABLE* table = nullptr;
    const DWORD table_status = ip_helper.get_unicast_ip_address_table(AF_INET, &table);
    const MibTable owned(ip_helper, table);
    if (table_status == ERROR_NOT_FOUND) {
        // No IPv4 address on any interface.
        const MIB_UNICASTIPADDRESS_TABLE none{};
        return adapter_entry_of(row, none, stored_of);
    }
    if (table_status != NO_ERROR) {
        fail_listing("GetUnicastIpAddressTable", table_status);
    }
    return adapter_entry_of(row, owned.get(), stored_of);
}

std::optional<AdapterEntry> system_adapter_by_luid(std::uint64_t luid, const IpHelperNames& names) {
    return system_adapter_by_luid(load_ip_helper(names), luid, AdapterDetails{});
}

}  // namespace ssip::win32
