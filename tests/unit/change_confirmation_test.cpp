// The confirmation after netsh exited 0: the adapter is listed again, found
// by its LUID and judged. Over the fake platform, whose listings after
// netsh stand for what Windows shows: states Wine never reports (DHCP on,
// tentative and duplicate addresses, a rename) included.
#include "change_confirmation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapter_scan.hpp"
#include "built_in_values.hpp"
#include "fake_platform.hpp"
#include "run_log.hpp"
#include "settings.hpp"

namespace ssip::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const AdapterEntry before = connected(adapter("Ethernet 2", target, {{"10.1.2.3", 24}}));

AdapterEntry renamed(AdapterEntry entry) {
    entry.name = "Ethernet 3";
    return entry;
}

AdapterEntry with_addresses(AdapterEntry entry, std::vector<Ipv4Address> ipv4) {
    entry.ipv4 = std::move(ipv4);
    return entry;
}

struct ConfirmCase {
    std::string label;
    // The listings after netsh; the last one stands from then on. Empty:
    // netsh changed nothing.
    std::vector<std::vector<AdapterEntry>> after;
    bool taken;
    std::string why;     // what the record says after the name
    unsigned waited_ms;  // how long the tool waited for the address
};

void PrintTo(const ConfirmCase& c, std::ostream* out) {
    *out << c.label;
}

class Confirmation : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(Confirmation, JudgesTheAdapterAsListedAgain) {
    const ConfirmCase& c = GetParam();
    FakePlatform platform;
    platform.adapters = {before};
    platform.on_run = [&platform, &c](const std::string&, const std::string&) {
        platform.listings = c.after;
        return ChildResult{};
    };
    RunLog log(platform, "x.log", {}, "run");
    EXPECT_EQ(run_scan(platform, &log), c.taken);
    EXPECT_FALSE(log.finish(0));

    // Standard output is the announcement line and nothing else, whatever
    // the verdict.
    EXPECT_THAT(platform.entries_with_prefix("write "), ElementsAre(line_for("Ethernet 2")));
    unsigned waited = 0;
    for (const std::string& pause : platform.entries_with_prefix("pause ")) {
        EXPECT_EQ(pause, std::to_string(confirm_interval_ms));
        waited += confirm_interval_ms;
    }
    EXPECT_EQ(waited, c.waited_ms);
    // One listing; then the adapter alone, by its LUID: once just before
    // netsh, and once for each look after it.
    EXPECT_EQ(platform.entries_with_prefix("list").size(), 1u);
    EXPECT_THAT(platform.entries_with_prefix("look "),
                ::testing::Each(std::to_string(before.luid)));
    EXPECT_EQ(platform.entries_with_prefix("look ").size(), 2 + waited / confirm_interval_ms);

    const std::vector<std::string> appended = platform.entries_with_prefix("append ");
    // The start, then the rest.
    ASSERT_EQ(appended.size(), 2u);
    EXPECT_THAT(appended[1], ::testing::HasSubstr(" \"Ethernet 2\": " + c.why + "\n"));
    if (c.taken) {
        EXPECT_THAT(platform.entries_with_prefix("stderr "), IsEmpty());
    } else {
        EXPECT_THAT(appended[1], ::testing::HasSubstr(" not confirmed \"Ethernet 2\": "));
        // Without link, what is judged is what it stores.
        const std::string missing = c.why.rfind("stores ", 0) == 0
                                        ? "does not store " + address + " " + mask
                                        : "does not hold " + wanted;
        EXPECT_THAT(platform.entries_with_prefix("stderr "),
                    ElementsAre("set-static-ip: netsh exited 0, but \"Ethernet 2\" " + missing +
                                ": " + c.why + "\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    AfterNetsh, Confirmation,
    ::testing::Values(
        ConfirmCase{"AddressThereAtOnce", {{as_set(before)}}, true, "has IPv4 " + wanted, 0},
        ConfirmCase{"FoundByItsLuidAfterARename",
                    {{adapter("Wi-Fi", testing::near_miss_mac()), as_set(renamed(before))}},
                    true,
                    "has IPv4 " + wanted,
                    0},
        ConfirmCase{"TentativeThenPreferredWithinTheBound",
                    {{as_set(before, DadState::tentative)},
                     {as_set(before, DadState::tentative)},
                     {as_set(before)}},
                    true,
                    "has IPv4 " + wanted,
                    2 * confirm_interval_ms},
        ConfirmCase{"AbsentAtFirstThenThere",
                    {{before}, {as_set(before)}},
                    true,
                    "has IPv4 " + wanted,
                    confirm_interval_ms},
        ConfirmCase{
            "TentativePastTheBoundCountsAsTaken",
            {{as_set(before, DadState::tentative)}},
            true,
            "has IPv4 " + wanted + " (tentative); duplicate address detection was still running",
            confirm_bound_ms},
        ConfirmCase{"NotConnectedStoringIt",
                    {{storing(disconnected(before), testing::stored_static())}},
                    true,
                    "stored static " + address + " " + mask + "; takes effect once it is connected",
                    0},
        ConfirmCase{"NotConnectedStoringItHoldingAnother",
                    {{storing(disconnected(with_addresses(before, {{"169.254.7.1", 16}})),
                              testing::stored_static())}},
                    true,
                    "stored static " + address + " " + mask + "; takes effect once it is connected",
                    0},
        ConfirmCase{
            "NotConnectedStoringNothing", {{disconnected(before)}}, false, "stores nothing", 0},
        ConfirmCase{"NotConnectedHoldingItStoringNothing",
                    {{storing(disconnected(as_set(before)), std::nullopt)}},
                    false,
                    "stores nothing",
                    0},
        ConfirmCase{"NotConnectedStoringDhcp",
                    {{storing(disconnected(before), testing::stored_dhcp())}},
                    false,
                    "stores DHCP",
                    0},
        ConfirmCase{"NotConnectedStoringAnotherMask",
                    {{storing(disconnected(before), StoredIpv4{false, {address}, {other_mask}})}},
                    false,
                    "stores static " + address + " " + other_mask,
                    0},
        ConfirmCase{"NetshChangedNothing", {}, false, "has IPv4 10.1.2.3/24", confirm_bound_ms},
        ConfirmCase{
            "DhcpOn", {{with_dhcp(as_set(before))}}, false, "has IPv4 " + wanted + ", DHCP on", 0},
        ConfirmCase{"AnotherPrefix",
                    {{with_addresses(before, {{address, other_prefix}})}},
                    false,
                    "has IPv4 " + address + "/" + std::to_string(other_prefix),
                    0},
        ConfirmCase{"AnotherAddressBeside",
                    {{with_addresses(before, {testing::wanted_address(), {"10.1.2.3", 24}})}},
                    false,
                    "has IPv4 " + wanted + ", 10.1.2.3/24",
                    0},
        ConfirmCase{"Duplicate",
                    {{as_set(before, DadState::duplicate)}},
                    false,
                    "another device on the network already uses " + address,
                    0},
        ConfirmCase{"Deprecated",
                    {{as_set(before, DadState::deprecated)}},
                    false,
                    "has IPv4 " + wanted + " (deprecated)",
                    0},
        ConfirmCase{"NoLongerListed",
                    {{adapter("Wi-Fi", testing::near_miss_mac())}},
                    false,
                    "it is no longer listed",
                    0}),
    [](const auto& info) { return info.param.label; });

// A change that did not take is reported, and the walk goes on: the next
// match is still configured and confirmed.
TEST(Confirmation, TheWalkGoesOnPastAChangeThatDidNotTake) {
    FakePlatform platform;
    const AdapterEntry second = connected(adapter("Second", target));
    platform.adapters = {with_dhcp(before), second};
    int runs = 0;
    platform.on_run = [&](const std::string&, const std::string&) {
        // The first stays on DHCP; the second takes the address.
        if (++runs == 2) {
            platform.adapters = {with_dhcp(before), as_set(second)};
        }
        return ChildResult{};
    };
    EXPECT_FALSE(run_scan(platform));
    EXPECT_THAT(platform.entries_with_prefix("write "),
                ElementsAre(line_for("Ethernet 2"), line_for("Second")));
    EXPECT_EQ(platform.entries_with_prefix("run ").size(), 2u);
    EXPECT_THAT(platform.entries_with_prefix("stderr "),
                ElementsAre(::testing::HasSubstr("\"Ethernet 2\" does not hold")));
}

// A refused change is not listed again: there is nothing to confirm.
TEST(Confirmation, NotAskedForAfterARefusal) {
    FakePlatform platform;
    platform.adapters = {before};
    platform.on_run = [](const std::string&, const std::string&) {
        return testing::child_result(1, "", "no");
    };
    EXPECT_FALSE(run_scan(platform));
    EXPECT_EQ(platform.entries_with_prefix("list").size(), 1u);
}

}  // namespace
}  // namespace ssip::testing
