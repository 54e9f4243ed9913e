// --check: the answer configuration management gets without a change. It
// lists, starts nothing, always prints something, and its status says
// whether a run would change anything.
#include "adapter_check.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "built_in_values.hpp"
#include "fake_platform.hpp"
#include "settings.hpp"

namespace ssip::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One row of the table: the adapters the fake platform lists, the status run_check must return
// (true when every matching adapter already looks as a run would leave it, or none matches), and
// the exact report text it must write. label only names the row.
struct CheckCase {
    std::string label;
    std::vector<AdapterEntry> adapters;
    bool as_asked;
    std::string report;
};

// Lets gtest print just the label when a row fails, rather than dumping the whole struct with its
// adapter vector and report.
void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.label;
}

// The parameterised fixture holds no state. Each row builds its own FakePlatform inside the test
// body.
class Check : public ::testing::TestWithParam<CheckCase> {};

// The check must only read and report. It lists once, writes once and starts nothing, whatever the
// adapters look like.
TEST_P(Check, ReportsAndChangesNothing) {
    const CheckCase& c = GetParam();
    // A fresh fake for each row, so events recorded while checking one row never appear in another
    // row's event log.
    FakePlatform platform;
    platform.adapters = c.adapters;
    // The returned status is compared with as_asked. For example, OneOfTwo has Dock already set
    // but USB with no IPv4 address, so one differing adapter makes the status false even though
    // the other matches.
    EXPECT_EQ(run_check(platform), c.as_asked);
    // ElementsAre requires exactly these two events in this order, so a second list or write
    // fails. The report is matched byte for byte, including newlines, the plural forms ("1
    // matching adapter ... leaves it" against "2 matching adapters ... leaves them") and the
    // status columns: "as asked  " and "differs   " are both ten characters wide.
    EXPECT_THAT(platform.events(), ElementsAre("list", "write " + c.report));
    // No recorded entry may start with "run ", so the check starts no process even in rows whose
    // report says a run would change something.
    EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
}

// The lambda turns each label into the test name, so labels must be unique and valid gtest names
// (letters, digits, underscores). The "(N listed)" count includes adapters that do not match:
// NoMatch lists Wi-Fi with a near-miss MAC and lo with no MAC, so it reports "2 listed" and
// returns true. The disconnected rows judge only what the adapter stores, so
// NoLinkHoldingItStoringNothing differs even though the adapter it was built from already holds
// the wanted address.
INSTANTIATE_TEST_SUITE_P(
    Table, Check,
    ::testing::Values(
        CheckCase{
            "NoMatch",
            {connected_adapter("Wi-Fi", near_miss_mac()), connected_adapter("lo", std::nullopt)},
            true,
            "nothing to do: no adapter matches " + target + " (2 listed)\n"},
        CheckCase{"AsARunLeavesIt",
                  {connected_adapter("Wi-Fi", near_miss_mac()),
                   as_set(connected_adapter("Ethernet 2", target))},
                  true,
                  "as asked  \"Ethernet 2\" has IPv4 " + wanted +
                      "\nnothing to do: 1 matching adapter as a run leaves it (2 listed)\n"},
        CheckCase{"StillTentative",
                  {as_set(connected_adapter("Ethernet 2", target), DadState::tentative)},
                  true,
                  "as asked  \"Ethernet 2\" has IPv4 " + wanted +
                      " (tentative)\nnothing to do: 1 matching adapter as a run leaves it (1 "
                      "listed)\n"},
        CheckCase{"BeforeARun",
                  {connected_adapter("Ethernet 2", target, {{"10.1.2.3", 24}})},
                  false,
                  "differs   \"Ethernet 2\" has IPv4 10.1.2.3/24\n"
                  "a run would change 1 of 1 matching adapter (1 listed)\n"},
        CheckCase{"AnExtraAddress",
                  {connected_adapter("Ethernet 2", target,
                                     {testing::wanted_address(), {"10.1.2.3", 24}})},
                  false,
                  "differs   \"Ethernet 2\" has IPv4 " + wanted +
                      ", 10.1.2.3/24\na run would change 1 of 1 matching adapter (1 listed)\n"},
        CheckCase{"DhcpOn",
                  {with_dhcp(as_set(connected_adapter("Ethernet 2", target)))},
                  false,
                  "differs   \"Ethernet 2\" has IPv4 " + wanted +
                      ", DHCP on\na run would change 1 of 1 matching adapter (1 listed)\n"},
        CheckCase{"Conflict",
                  {as_set(connected_adapter("Ethernet 2", target), DadState::duplicate)},
                  false,
                  "differs   \"Ethernet 2\" another device on the network already uses " + address +
                      "\na run would change 1 of 1 matching adapter (1 listed)\n"},
        CheckCase{"OneOfTwo",
                  {as_set(connected_adapter("Dock", target)), connected_adapter("USB", target)},
                  false,
                  "as asked  \"Dock\" has IPv4 " + wanted +
                      "\ndiffers   \"USB\" has no IPv4 address\n"
                      "a run would change 1 of 2 matching adapters (2 listed)\n"},
        CheckCase{
            "BothAsARunLeavesThem",
            {as_set(connected_adapter("Dock", target)), as_set(connected_adapter("USB", target))},
            true,
            "as asked  \"Dock\" has IPv4 " + wanted + "\nas asked  \"USB\" has IPv4 " + wanted +
                "\nnothing to do: 2 matching adapters as a run leaves them (2 "
                "listed)\n"},
        // Without link, what counts is what it stores, not what it lists.
        CheckCase{"NoLinkStoringIt",
                  {testing::disconnected(testing::storing(connected_adapter("Dock", target),
                                                          testing::stored_static()))},
                  true,
                  "as asked  \"Dock\" not connected; stores static " + address + " " + mask +
                      "\nnothing to do: 1 matching adapter as a run leaves it (1 listed)\n"},
        CheckCase{"NoLinkHoldingItStoringNothing",
                  {testing::disconnected(testing::storing(as_set(connected_adapter("Dock", target)),
                                                          std::nullopt))},
                  false,
                  "differs   \"Dock\" not connected; stores nothing\n"
                  "a run would change 1 of 1 matching adapter (1 listed)\n"},
        CheckCase{"NoLinkNeverSet",
                  {testing::disconnected(connected_adapter("Dock", target))},
                  false,
                  "differs   \"Dock\" not connected; stores nothing\n"
                  "a run would change 1 of 1 matching adapter (1 listed)\n"},
        CheckCase{"NoLinkStoringAnotherMask",
                  {testing::disconnected(
                      testing::storing(as_set(connected_adapter("Dock", target)),
                                       StoredIpv4{false, {address}, {other_mask}, {}}))},
                  false,
                  "differs   \"Dock\" not connected; stores static " + address + " " + other_mask +
                      "\na run would change 1 of 1 matching adapter (1 listed)\n"}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace ssip::testing
