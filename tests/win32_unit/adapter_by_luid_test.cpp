// The look at one adapter by its LUID: GetIfEntry2's row and
// GetUnicastIpAddressTable's rows, synthetic here (states Wine never
// reports), through the real conversion into an entry; then the system's
// own answer for a LUID it does not have.
#include "win32/adapter_by_luid.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "built_in_values.hpp"
#include "failure.hpp"

namespace ssip {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr ULONG64 luid = 0x0006000001000000;
constexpr GUID guid = {
    0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

MIB_IF_ROW2 if_row(const wchar_t* alias, const std::vector<BYTE>& mac, IF_OPER_STATUS status) {
    MIB_IF_ROW2 row{};
    row.InterfaceLuid.Value = luid;
    row.InterfaceGuid = guid;
    std::wcsncpy(row.Alias, alias, IF_MAX_STRING_SIZE);
    std::copy(mac.begin(), mac.end(), row.PhysicalAddress);
    row.PhysicalAddressLength = static_cast<ULONG>(mac.size());
    row.OperStatus = status;
    return row;
}

// A unicast address table with room for `rows`, as IP Helper lays it out.
class AddressTable {
  public:
    void add(ULONG64 owner, ADDRESS_FAMILY family, std::vector<BYTE> bytes, UINT8 prefix,
             NL_DAD_STATE dad_state = IpDadStatePreferred) {
        MIB_UNICASTIPADDRESS_ROW row{};
        row.InterfaceLuid.Value = owner;
        row.Address.si_family = family;
        if (family == AF_INET) {
            std::copy_n(bytes.begin(), 4, reinterpret_cast<BYTE*>(&row.Address.Ipv4.sin_addr));
        } else {
            std::copy_n(bytes.begin(), 16, reinterpret_cast<BYTE*>(&row.Address.Ipv6.sin6_addr));
        }
        row.OnLinkPrefixLength = prefix;
        row.DadState = dad_state;
        rows_.push_back(row);
    }
    const MIB_UNICASTIPADDRESS_TABLE& table() {
        const std::size_t size =
            sizeof(MIB_UNICASTIPADDRESS_TABLE) + rows_.size() * sizeof(MIB_UNICASTIPADDRESS_ROW);
        storage_ = std::make_unique<std::uint64_t[]>(size / 8 + 1);
        auto* table = reinterpret_cast<MIB_UNICASTIPADDRESS_TABLE*>(storage_.get());
        table->NumEntries = static_cast<ULONG>(rows_.size());
        std::copy(rows_.begin(), rows_.end(), table->Table);
        return *table;
    }

  private:
    std::vector<MIB_UNICASTIPADDRESS_ROW> rows_;
    std::unique_ptr<std::uint64_t[]> storage_;
};

TEST(AdapterByLuid, GuidTextAsAnAdapterRecordSpellsIt) {
    EXPECT_EQ(win32::guid_text(guid), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_EQ(win32::guid_text(GUID{}), "{00000000-0000-0000-0000-000000000000}");
}

TEST(AdapterByLuid, TheAdaptersOwnIpv4AddressesAndTheStoredConfigurationUnderItsGuid) {
    const MIB_IF_ROW2 row = if_row(L"Ethernet 3", testing::target_bytes(), IfOperStatusUp);
    AddressTable addresses;
    addresses.add(luid, AF_INET, {10, 1, 2, 3}, 24, IpDadStateTentative);
    addresses.add(luid + 1, AF_INET, {10, 9, 9, 9}, 8);  // another interface's
    addresses.add(luid, AF_INET6, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 64);
    addresses.add(luid, AF_INET, {192, 168, 55, 100}, 16, IpDadStateDuplicate);
    std::vector<std::string> asked;
    const AdapterEntry entry =
        win32::adapter_entry_of(row, addresses.table(), [&asked](std::string_view name) {
            asked.emplace_back(name);
            return std::optional<StoredIpv4>(StoredIpv4{true, {"0.0.0.0"}, {"0.0.0.0"}, {}});
        });
    EXPECT_EQ(entry.name, "Ethernet 3");
    EXPECT_EQ(entry.mac, testing::target);
    EXPECT_EQ(entry.luid, luid);
    EXPECT_TRUE(entry.connected);
    std::vector<std::string> shown;
    for (const Ipv4Address& address : entry.ipv4) {
        shown.push_back(address.address + "/" + std::to_string(address.prefix_length));
    }
    EXPECT_THAT(shown, ElementsAre("10.1.2.3/24", "192.168.55.100/16"));
    EXPECT_EQ(entry.ipv4[0].dad_state, DadState::tentative);
    EXPECT_EQ(entry.ipv4[1].dad_state, DadState::duplicate);
    EXPECT_THAT(asked, ElementsAre("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    ASSERT_TRUE(entry.stored);
    // Neither call says whether DHCP is on: the stored configuration does.
    EXPECT_TRUE(entry.dhcp_enabled);
}

TEST(AdapterByLuid, DownWithoutAddressesOrStoredConfiguration) {
    for (const IF_OPER_STATUS status : {IfOperStatusDown, IfOperStatusDormant,
                                        IfOperStatusNotPresent, IfOperStatusLowerLayerDown}) {
        const MIB_IF_ROW2 row = if_row(L"Dock", {}, status);
        AddressTable addresses;
        addresses.add(luid + 1, AF_INET, {10, 9, 9, 9}, 8);
        const AdapterEntry entry = win32::adapter_entry_of(
            row, addresses.table(), [](std::string_view) { return std::optional<StoredIpv4>(); });
        EXPECT_FALSE(entry.connected);
        EXPECT_FALSE(entry.mac);
        EXPECT_THAT(entry.ipv4, IsEmpty());
        EXPECT_FALSE(entry.stored);
        EXPECT_FALSE(entry.dhcp_enabled);
    }
}

TEST(AdapterByLuid, AnAliasThatIsNotUtf16FailsTheLook) {
    const wchar_t alias[] = {L'a', wchar_t(0xD800), L'b', 0};
    const MIB_IF_ROW2 row = if_row(alias, testing::target_bytes(), IfOperStatusUp);
    AddressTable addresses;
    EXPECT_THROW(
        win32::adapter_entry_of(row, addresses.table(),
                                [](std::string_view) { return std::optional<StoredIpv4>(); }),
        Failure);
}

// The system's answer for a LUID no interface has is "gone", not a failure;
// and for one it has, the same adapter its listing shows: all of it when
// everything is asked for; the look before a run's netsh (identity_only) has
// the same name, hardware address and link, and nothing it did not ask for.
TEST(AdapterByLuid, TheSystemsAnswer) {
    EXPECT_FALSE(win32::system_adapter_by_luid(0x00FFFFFFFFFFFFFF));
    const win32::IpHelper ip_helper = win32::load_ip_helper();
    EXPECT_FALSE(win32::system_adapter_by_luid(ip_helper, 0x00FFFFFFFFFFFFFF, identity_only));
    for (const AdapterEntry& listed : win32::list_system_adapters()) {
        const std::optional<AdapterEntry> looked = win32::system_adapter_by_luid(listed.luid);
        ASSERT_TRUE(looked) << listed.name;
        EXPECT_EQ(looked->name, listed.name);
        EXPECT_EQ(looked->mac, listed.mac);
        EXPECT_EQ(looked->connected, listed.connected);
        EXPECT_EQ(looked->ipv4.size(), listed.ipv4.size()) << listed.name;
        const std::optional<AdapterEntry> identity =
            win32::system_adapter_by_luid(ip_helper, listed.luid, identity_only);
        ASSERT_TRUE(identity) << listed.name;
        EXPECT_EQ(identity->name, listed.name);
        EXPECT_EQ(identity->mac, listed.mac);
        EXPECT_EQ(identity->luid, listed.luid);
        EXPECT_EQ(identity->connected, listed.connected);
        EXPECT_TRUE(identity->ipv4.empty()) << listed.name;
        EXPECT_FALSE(identity->stored) << listed.name;
    }
}

}  // namespace
}  // namespace ssip
