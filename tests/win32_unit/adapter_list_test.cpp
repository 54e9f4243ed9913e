// The adapter records as the system hands them over, turned into entries:
// a synthetic record chain and a conversion to index that the test controls,
// since Wine's records are all well formed and its conversion never fails.
#include "win32/adapter_list.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "built_in_values.hpp"
#include "failure.hpp"
#include "fake_platform.hpp"
#include "run_tool.hpp"
#include "settings.hpp"

namespace ssip {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The AdapterName of every record unless a test gives it another.
char any_adapter_name[] = "{00000000-0000-0000-0000-000000000000}";

// A chain of IP_ADAPTER_ADDRESSES records with only the fields the listing
// reads filled in. Records and names live as long as the chain.
class RecordChain {
  public:
    void add(std::wstring name, std::vector<BYTE> mac) {
        names_.push_back(std::move(name));
        IP_ADAPTER_ADDRESSES& record = records_.emplace_back();
        record.FriendlyName = names_.back().data();
        record.AdapterName = any_adapter_name;
        record.Luid.Value = 1000 + records_.size();
        record.PhysicalAddressLength = static_cast<ULONG>(mac.size());
        // The record holds at most eight bytes, whatever the length says.
        std::copy_n(mac.begin(), std::min<std::size_t>(mac.size(), 8), record.PhysicalAddress);
        if (records_.size() > 1) {
            records_[records_.size() - 2].Next = &record;
        }
    }
    // Gives the last record one more unicast address, of `family` (AF_INET
    // or AF_INET6) with `bytes`, the socket address `length` bytes long
    // (0: its family's size).
    void add_address(ADDRESS_FAMILY family, const std::vector<BYTE>& bytes, UINT8 prefix_length,
                     int length = 0, IP_DAD_STATE dad_state = IpDadStatePreferred) {
        SOCKADDR_STORAGE& storage = sockets_.emplace_back();
        if (family == AF_INET) {
            auto& in = reinterpret_cast<sockaddr_in&>(storage);
            in.sin_family = AF_INET;
            std::copy_n(bytes.begin(), 4, reinterpret_cast<BYTE*>(&in.sin_addr));
            length = length ? length : static_cast<int>(sizeof in);
        } else {
            auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
            in6.sin6_family = AF_INET6;
            std::copy_n(bytes.begin(), 16, reinterpret_cast<BYTE*>(&in6.sin6_addr));
            length = length ? length : static_cast<int>(sizeof in6);
        }
        IP_ADAPTER_UNICAST_ADDRESS& unicast = unicasts_.emplace_back();
        unicast.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&storage);
        unicast.Address.iSockaddrLength = length;
        unicast.OnLinkPrefixLength = prefix_length;
        unicast.DadState = dad_state;
        IP_ADAPTER_UNICAST_ADDRESS** next = &records_.back().FirstUnicastAddress;
        while (*next) {
            next = &(*next)->Next;
        }
        *next = &unicast;
    }
    // The last record's operational status, flags and LUID.
    IP_ADAPTER_ADDRESSES& last() { return records_.back(); }
    const IP_ADAPTER_ADDRESSES* first() const { return records_.empty() ? nullptr : &records_[0]; }

  private:
    std::deque<std::wstring> names_;  // deques: adding never moves what is there
    std::deque<IP_ADAPTER_ADDRESSES> records_;
    std::deque<SOCKADDR_STORAGE> sockets_;
    std::deque<IP_ADAPTER_UNICAST_ADDRESS> unicasts_;
};

// The registry read's stand-in for records whose stored configuration
// does not matter.
const win32::StoredReader nothing_stored = [](std::string_view) {
    return std::optional<StoredIpv4>();
};

// ConvertInterfaceLuidToIndex stand-in: answers `status` from the
// `fail_at`-th call on, and records the LUIDs it was asked about.
struct ScriptedIndex {
    std::size_t fail_at = SIZE_MAX;
    NETIO_STATUS status = NO_ERROR;
    std::vector<ULONG64> asked;

    win32::LuidToIndex function() {
        return [this](const NET_LUID& luid, NET_IFINDEX& index) -> NETIO_STATUS {
            asked.push_back(luid.Value);
            if (asked.size() >= fail_at) {
                return status;
            }
            index = static_cast<NET_IFINDEX>(asked.size());
            return NO_ERROR;
        };
    }
};

// Records with no hardware address, with the six bytes `mac`, with `mac`
// and two more bytes, and with a length over the eight bytes a record holds.
RecordChain mac_lengths_chain(const std::vector<BYTE>& mac) {
    RecordChain chain;
    chain.add(L"Loopback Pseudo-Interface 1", {});
    chain.add(L"Ethernet 2", mac);
    std::vector<BYTE> longer = mac;
    longer.insert(longer.end(), {0xAB, 0xCD});
    chain.add(L"\u65e5\u672c\u8a9e", longer);
    chain.add(L"nine", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    return chain;
}

// The chain with the built-in target as its second record.
RecordChain target_chain() {
    return mac_lengths_chain(testing::target_bytes());
}

TEST(AdapterEntries, OneEntryPerRecordInChainOrder) {
    const RecordChain chain = mac_lengths_chain({0x3A, 0xE8, 0x67, 0x9D, 0x62, 0x08});
    ScriptedIndex index;
    const std::vector<AdapterEntry> entries =
        win32::adapter_entries(chain.first(), index.function(), nothing_stored);
    ASSERT_EQ(entries.size(), 4u);
    const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
        {"Loopback Pseudo-Interface 1", std::nullopt},
        {"Ethernet 2", "3A:E8:67:9D:62:08"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "3A:E8:67:9D:62:08:AB:CD"},
        {"nine", "01:02:03:04:05:06:07:08"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].first) << i;
        EXPECT_EQ(entries[i].mac, expected[i].second) << i;
    }
    // The index is derived for every adapter, each from its own LUID.
    EXPECT_THAT(index.asked, ElementsAre(1001u, 1002u, 1003u, 1004u));
}

// Each match's stored configuration is read under its own AdapterName, and
// lands in its own entry; a record without a name has none, and no other
// adapter's key is read.
TEST(AdapterEntries, EachMatchsStoredConfigurationUnderItsAdapterName) {
    RecordChain chain;
    char first_name[] = "{11111111-2222-3333-4444-555555555555}";
    char other_name[] = "{AAAAAAAA-2222-3333-4444-555555555555}";
    char second_name[] = "{BBBBBBBB-2222-3333-4444-555555555555}";
    chain.add(L"Ethernet 2", testing::target_bytes());
    chain.last().AdapterName = first_name;
    chain.add(L"Wi-Fi", {1, 2, 3, 4, 5, 6});
    chain.last().AdapterName = other_name;
    chain.add(L"Dock", testing::target_bytes());
    chain.last().AdapterName = second_name;
    chain.add(L"nameless", testing::target_bytes());
    chain.last().AdapterName = nullptr;
    std::vector<std::string> asked;
    const win32::StoredReader reader = [&asked](std::string_view name) {
        asked.emplace_back(name);
        return asked.size() == 1 ? std::optional<StoredIpv4>(testing::stored_dhcp())
                                 : std::optional<StoredIpv4>(testing::stored_static());
    };
    ScriptedIndex index;
    const std::vector<AdapterEntry> entries =
        win32::adapter_entries(chain.first(), index.function(), reader);
    EXPECT_THAT(asked, ElementsAre(first_name, second_name));
    ASSERT_EQ(entries.size(), 4u);
    ASSERT_TRUE(entries[0].stored);
    EXPECT_TRUE(entries[0].stored->dhcp);
    EXPECT_FALSE(entries[1].stored);
    ASSERT_TRUE(entries[2].stored);
    EXPECT_FALSE(entries[2].stored->dhcp);
    EXPECT_THAT(entries[2].stored->addresses, ElementsAre(std::string(settings::static_ip)));
    EXPECT_THAT(entries[2].stored->masks, ElementsAre(std::string(settings::subnet_mask)));
    EXPECT_FALSE(entries[3].stored);
}

// What a listing is not asked for it neither reads nor reports: a plain
// run's listing reads no key, and the name, hardware address and LUID are
// there all the same.
TEST(AdapterEntries, WhatIsNotAskedForIsNotRead) {
    RecordChain chain;
    char name[] = "{11111111-2222-3333-4444-555555555555}";
    chain.add(L"Ethernet 2", testing::target_bytes());
    chain.last().AdapterName = name;
    chain.add_address(AF_INET, {10, 1, 2, 3}, 24);
    std::vector<std::string> asked;
    const win32::StoredReader reader = [&asked](std::string_view adapter_name) {
        asked.emplace_back(adapter_name);
        return std::optional<StoredIpv4>(testing::stored_dhcp());
    };
    ScriptedIndex index;
    const std::vector<AdapterEntry> entries = win32::adapter_entries(
        chain.first(), index.function(), reader, {.ipv4 = false, .stored = false});
    EXPECT_THAT(asked, IsEmpty());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Ethernet 2");
    EXPECT_EQ(entries[0].mac, testing::target);
    EXPECT_THAT(entries[0].ipv4, IsEmpty());
    EXPECT_FALSE(entries[0].stored);
    EXPECT_THAT(index.asked, ElementsAre(1001u));
}

TEST(AdapterEntries, ANameThatIsNotUtf16FailsTheWholeListing) {
    RecordChain chain;
    chain.add(L"Ethernet 2", {0x3A, 0xE8, 0x67, 0x9D, 0x62, 0x08});
    chain.add(std::wstring{L'a', wchar_t(0xD800), L'b'}, {1, 2, 3, 4, 5, 6});
    chain.add(L"later", {1, 2, 3, 4, 5, 7});
    ScriptedIndex index;
    try {
        win32::adapter_entries(chain.first(), index.function(), nothing_stored);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "failed to list network adapters: an adapter name is invalid UTF-16");
    }
    EXPECT_THAT(index.asked, ElementsAre(1001u));
}

TEST(AdapterEntries, TheUnicastIpv4AddressesWithTheirPrefixLengthsInRecordOrder) {
    RecordChain chain;
    chain.add(L"Ethernet 2", testing::target_bytes());
    chain.add_address(AF_INET6, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 64);
    chain.add_address(AF_INET, {10, 1, 2, 3}, 24);
    chain.add_address(AF_INET, {192, 0, 2, 255}, 32);
    // Shorter than an IPv4 socket address: not one to read.
    chain.add_address(AF_INET, {172, 16, 0, 1}, 12, 4);
    chain.add_address(AF_INET, {0, 0, 0, 0}, 0);
    chain.add(L"Wi-Fi", {1, 2, 3, 4, 5, 6});
    chain.add_address(AF_INET6, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 64);
    ScriptedIndex index;
    const std::vector<AdapterEntry> entries =
        win32::adapter_entries(chain.first(), index.function(), nothing_stored);
    ASSERT_EQ(entries.size(), 2u);
    std::vector<std::string> shown;
    for (const Ipv4Address& address : entries[0].ipv4) {
        shown.push_back(address.address + "/" + std::to_string(address.prefix_length));
    }
    EXPECT_THAT(shown, ElementsAre("10.1.2.3/24", "192.0.2.255/32", "0.0.0.0/0"));
    EXPECT_THAT(entries[1].ipv4, IsEmpty());
}

TEST(AdapterEntries, TheStatesTheConfirmationJudges) {
    RecordChain chain;
    chain.add(L"Ethernet 2", testing::target_bytes());
    chain.last().OperStatus = IfOperStatusUp;
    chain.last().Flags = IP_ADAPTER_DHCP_ENABLED | IP_ADAPTER_IPV4_ENABLED;
    chain.last().Luid.Value = 0x0006000001000000;
    chain.add_address(AF_INET, {10, 1, 2, 3}, 24, 0, IpDadStateTentative);
    chain.add_address(AF_INET, {10, 1, 2, 4}, 24, 0, IpDadStateDuplicate);
    chain.add_address(AF_INET, {10, 1, 2, 5}, 24, 0, IpDadStateDeprecated);
    chain.add_address(AF_INET, {10, 1, 2, 6}, 24, 0, IpDadStateInvalid);
    chain.add_address(AF_INET, {10, 1, 2, 7}, 24, 0, IpDadStatePreferred);
    for (const IF_OPER_STATUS status : {IfOperStatusDown, IfOperStatusDormant,
                                        IfOperStatusNotPresent, IfOperStatusLowerLayerDown}) {
        chain.add(L"down", {1, 2, 3, 4, 5, 6});
        chain.last().OperStatus = status;
        chain.last().Flags = IP_ADAPTER_IPV4_ENABLED | IP_ADAPTER_DHCP_ENABLED << 1;
    }
    ScriptedIndex index;
    const std::vector<AdapterEntry> entries =
        win32::adapter_entries(chain.first(), index.function(), nothing_stored);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].luid, 0x0006000001000000u);
    EXPECT_TRUE(entries[0].connected);
    EXPECT_TRUE(entries[0].dhcp_enabled);
    std::vector<DadState> states;
    for (const Ipv4Address& address : entries[0].ipv4) {
        states.push_back(address.dad_state);
    }
    EXPECT_THAT(states, ElementsAre(DadState::tentative, DadState::duplicate, DadState::deprecated,
                                    DadState::invalid, DadState::preferred));
    for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_FALSE(entries[i].connected) << i;
        EXPECT_FALSE(entries[i].dhcp_enabled) << i;
        EXPECT_NE(entries[i].luid, entries[0].luid) << i;
    }
}

// A platform whose adapter list is a synthetic chain under the real
// conversion into entries: the first listing the first chain, and each run
// moves it on to the next chain, as netsh changes the adapter.
class ChainPlatform : public testing::FakePlatform {
  public:
    ChainPlatform(const RecordChain& chain, win32::LuidToIndex to_index)
        : ChainPlatform(std::vector<const RecordChain*>{&chain}, std::move(to_index)) {}
    ChainPlatform(std::vector<const RecordChain*> chains, win32::LuidToIndex to_index)
        : chains_(std::move(chains)), to_index_(std::move(to_index)) {
        on_run = [this](const std::string&, const std::string&) {
            at_ = std::min(at_ + 1, chains_.size() - 1);
            netsh_ran_ = true;
            return ChildResult{};
        };
    }
    std::vector<AdapterEntry> list_adapters(const AdapterDetails&) override {
        log.push_back("list");
        return list_adapters_quietly();
    }

    // The one adapter, from the same conversion of the chain as it is now.
    std::optional<AdapterEntry> adapter_by_luid(std::uint64_t luid,
                                                const AdapterDetails&) override {
        log.push_back("look " + std::to_string(luid));
        for (AdapterEntry& entry : list_adapters_quietly()) {
            if (entry.luid == luid) {
                return entry;
            }
        }
        return std::nullopt;
    }

  private:
    // Once netsh has run, every record stores what it was asked for, as
    // netsh writes it.
    std::vector<AdapterEntry> list_adapters_quietly() {
        return win32::adapter_entries(chains_[at_]->first(), to_index_, [this](std::string_view) {
            return netsh_ran_ ? std::optional<StoredIpv4>(testing::stored_static()) : std::nullopt;
        });
    }

    std::vector<const RecordChain*> chains_;
    std::size_t at_ = 0;
    bool netsh_ran_ = false;
    win32::LuidToIndex to_index_;
};

TEST(AdapterEntries, AFailedIndexStopsTheRunWithItsUnsignedCode) {
    // (the conversion's answer, as the diagnostic shows it)
    const std::vector<std::pair<NETIO_STATUS, std::string>> table = {
        {ERROR_FILE_NOT_FOUND, "2"},
        {0x80070057, "2147942487"},  // not -2147024809
        {0xFFFFFFFF, "4294967295"},
    };
    // A real run and a dry run end alike: the dry run lists as the run does.
    const std::vector<std::vector<std::string>> requests = {{}, {"--dry-run"}};
    for (const auto& [status, code] : table) {
        for (const std::vector<std::string>& args : requests) {
            SCOPED_TRACE(args.empty() ? "run" : args.front());
            const RecordChain chain = target_chain();
            ScriptedIndex index;
            index.fail_at = 3;
            index.status = status;
            ChainPlatform platform(chain, index.function());
            EXPECT_EQ(run_tool(platform, args), exit_stopped);
            EXPECT_THAT(platform.entries_with_prefix("stderr "),
                        ElementsAre("set-static-ip: failed to list network adapters: "
                                    "\"ConvertInterfaceLuidToIndex\" failed with code " +
                                    code + "\n"));
            // Nothing written, netsh never started: the match came before the
            // failing record, but no partial list is walked or shown.
            EXPECT_THAT(platform.entries_with_prefix("write "), IsEmpty());
            EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
            EXPECT_EQ(index.asked.size(), 3u);
        }
    }
}

TEST(AdapterEntries, TheSameChainWithoutAFailureRunsNetshForTheMatch) {
    const RecordChain chain = target_chain();
    ScriptedIndex index;
    ChainPlatform platform(chain, index.function());
    EXPECT_EQ(run_tool(platform, {}), exit_success);
    // The record with the target alone, not the longer one that starts alike.
    EXPECT_THAT(platform.entries_with_prefix("run "),
                ElementsAre(HasSubstr(" name= \"Ethernet 2\" static ")));
}

// The built-in address on the target's record, as Windows lists it once
// set: connected, the address in `dad_state`, DHCP `dhcp`.
RecordChain after_netsh(const wchar_t* name, IP_DAD_STATE dad_state, bool dhcp,
                        ULONG64 luid = 1001) {
    RecordChain chain;
    chain.add(name, testing::target_bytes());
    chain.last().Luid.Value = luid;
    chain.last().OperStatus = IfOperStatusUp;
    chain.last().Flags = dhcp ? IP_ADAPTER_DHCP_ENABLED : 0;
    std::vector<BYTE> address;
    std::string text(settings::static_ip);
    for (std::size_t at = 0; at < text.size(); at = text.find('.', at) + 1) {
        address.push_back(static_cast<BYTE>(std::stoul(text.substr(at))));
        if (text.find('.', at) == std::string::npos) {
            break;
        }
    }
    chain.add_address(AF_INET, address, static_cast<UINT8>(settings::prefix_length), 0, dad_state);
    return chain;
}

struct AfterNetshCase {
    const char* label;
    IP_DAD_STATE dad_state;
    bool dhcp;
    const wchar_t* name_after;
    int status;
    const char* stderr_text;  // in the diagnostic, when the change did not take
};

// The confirmation over records as Windows hands them over: DHCP on, an
// address still tentative, one another device uses, and an adapter renamed
// between the two listings (found again by its LUID), none of which Wine
// reports.
TEST(AdapterEntries, TheConfirmationReadsTheRecordsAfterNetsh) {
    const std::string wanted =
        std::string(settings::static_ip) + "/" + std::to_string(settings::prefix_length);
    const AfterNetshCase table[] = {
        {"preferred", IpDadStatePreferred, false, L"Ethernet 2", exit_success, ""},
        {"renamed", IpDadStatePreferred, false, L"Ethernet 3", exit_success, ""},
        {"tentative", IpDadStateTentative, false, L"Ethernet 2", exit_success, ""},
        {"DHCP on", IpDadStatePreferred, true, L"Ethernet 2", exit_not_done, ", DHCP on\n"},
        {"duplicate", IpDadStateDuplicate, false, L"Ethernet 2", exit_not_done,
         ": another device on the network already uses "},
    };
    for (const AfterNetshCase& c : table) {
        SCOPED_TRACE(c.label);
        RecordChain before;
        before.add(L"Ethernet 2", testing::target_bytes());
        before.last().OperStatus = IfOperStatusUp;
        const RecordChain after = after_netsh(c.name_after, c.dad_state, c.dhcp);
        ScriptedIndex index;
        ChainPlatform platform({&before, &after}, index.function());
        EXPECT_EQ(run_tool(platform, {}), c.status);
        EXPECT_EQ(platform.entries_with_prefix("run ").size(), 1u);
        if (c.status == exit_success) {
            EXPECT_THAT(platform.entries_with_prefix("stderr "), IsEmpty());
        } else {
            EXPECT_THAT(platform.entries_with_prefix("stderr "),
                        ElementsAre(HasSubstr("\"Ethernet 2\" does not hold " + wanted + ": ")));
            EXPECT_THAT(platform.entries_with_prefix("stderr "),
                        ElementsAre(HasSubstr(c.stderr_text)));
        }
    }
}

}  // namespace
}  // namespace ssip
