// The one judgement of an adapter against what a run leaves on it, and the
// text that shows what it has.
#include "adapter_state.hpp"

#include <gtest/gtest.h>

#include "built_in_values.hpp"
#include "fake_platform.hpp"
#include "settings.hpp"

namespace ssip::testing {
namespace {

// One row of the judgement table. connected defaults to true and stored to nothing, so most rows
// judge a connected adapter by its live addresses.
struct StandingCase {
    std::string label;
    std::vector<Ipv4Address> ipv4;
    bool dhcp;
    Standing standing;
    bool as_a_run_leaves_it;
    bool connected = true;
    std::optional<StoredIpv4> stored = std::nullopt;
};

// Gives googletest the label to print for a failing case, instead of the struct's raw bytes.
void PrintTo(const StandingCase& c, std::ostream* out) {
    *out << c.label;
}

class Judgement : public ::testing::TestWithParam<StandingCase> {};

TEST_P(Judgement, OfOneAdapter) {
    const StandingCase& c = GetParam();
    // Every entry carries the target hardware address; only the fields in the case vary.
    AdapterEntry entry = adapter("A", target, c.ipv4);
    entry.dhcp_enabled = c.dhcp;
    entry.connected = c.connected;
    entry.stored = c.stored;
    EXPECT_EQ(standing_of(entry), c.standing);
    EXPECT_EQ(as_a_run_leaves_it(c.standing), c.as_a_run_leaves_it);
}

// Preferred, tentative, deprecated and invalid single copies of the wanted address all count as a
// run leaves it, while a duplicate does not. Turning DHCP on, adding an extra address before it,
// or listing it twice makes the adapter differ. Without link, only a stored static address with
// exactly our mask counts.
INSTANTIATE_TEST_SUITE_P(
    Table, Judgement,
    ::testing::Values(
        StandingCase{"Preferred", {wanted_address()}, false, Standing::as_asked, true},
        StandingCase{
            "Tentative", {wanted_address(DadState::tentative)}, false, Standing::tentative, true},
        StandingCase{
            "Duplicate", {wanted_address(DadState::duplicate)}, false, Standing::duplicate, false},
        StandingCase{"Deprecated",
                     {wanted_address(DadState::deprecated)},
                     false,
                     Standing::other_state,
                     true},
        StandingCase{
            "Invalid", {wanted_address(DadState::invalid)}, false, Standing::other_state, true},
        StandingCase{"NoAddress", {}, false, Standing::absent, false},
        StandingCase{"AnotherAddress", {{"10.1.2.3", 24}}, false, Standing::absent, false},
        StandingCase{"DhcpOnWithoutIt", {{"10.1.2.3", 24}}, true, Standing::absent, false},
        StandingCase{"DhcpOn", {wanted_address()}, true, Standing::differs, false},
        StandingCase{"AnotherPrefix", {{address, other_prefix}}, false, Standing::differs, false},
        StandingCase{"AnotherAddressBefore",
                     {{"10.1.2.3", 24}, wanted_address()},
                     false,
                     Standing::differs,
                     false},
        StandingCase{"TheAddressTwice",
                     {wanted_address(), wanted_address()},
                     false,
                     Standing::differs,
                     false},
        // A connected adapter is judged by what it has, whatever it stores.
        StandingCase{"UpStoringDhcp",
                     {wanted_address()},
                     false,
                     Standing::as_asked,
                     true,
                     true,
                     stored_dhcp()},
        StandingCase{"UpStoringOurs", {}, false, Standing::absent, false, true, stored_static()},
        // Without link, by what it stores, whatever it has.
        StandingCase{"DownStoringOurs", {}, false, Standing::stored, true, false, stored_static()},
        StandingCase{"DownStoringOursWithDhcpAddress",
                     {{"169.254.7.1", 16}},
                     true,
                     Standing::stored,
                     true,
                     false,
                     stored_static()},
        StandingCase{"DownHoldingOursStoringNothing",
                     {wanted_address()},
                     false,
                     Standing::not_stored,
                     false,
                     false},
        StandingCase{"DownStoringDhcp",
                     {wanted_address()},
                     false,
                     Standing::not_stored,
                     false,
                     false,
                     stored_dhcp()},
        StandingCase{"DownStoringAnotherMask",
                     {},
                     false,
                     Standing::not_stored,
                     false,
                     false,
                     StoredIpv4{false, {address}, {other_mask}}},
        StandingCase{"DownStoringTwoAddresses",
                     {},
                     false,
                     Standing::not_stored,
                     false,
                     false,
                     StoredIpv4{false, {address, "10.1.2.3"}, {mask, mask}}},
        StandingCase{"DownStoringNoMask",
                     {},
                     false,
                     Standing::not_stored,
                     false,
                     false,
                     StoredIpv4{false, {address}, {}}},
        StandingCase{"DownStoringDhcpWithOurAddress",
                     {},
                     false,
                     Standing::not_stored,
                     false,
                     false,
                     StoredIpv4{true, {address}, {mask}}}),
    [](const auto& info) { return info.param.label; });

TEST(Ipv4Text, AddressesStatesAndDhcp) {
    AdapterEntry entry = adapter("A", target);
    EXPECT_EQ(ipv4_text(entry), "no IPv4 address");
    entry.dhcp_enabled = true;
    EXPECT_EQ(ipv4_text(entry), "no IPv4 address, DHCP on");
    entry.ipv4 = {{"10.1.2.3", 24},
                  {"169.254.7.1", 16, DadState::tentative},
                  {"10.9.9.9", 8, DadState::duplicate},
                  {"10.8.8.8", 32, DadState::deprecated},
                  {"10.7.7.7", 0, DadState::invalid}};
    // Addresses keep their listed order, only non-preferred ones get a state suffix, and "DHCP on"
    // comes last.
    EXPECT_EQ(ipv4_text(entry),
              "IPv4 10.1.2.3/24, 169.254.7.1/16 (tentative), 10.9.9.9/8 (duplicate), "
              "10.8.8.8/32 (deprecated), 10.7.7.7/0 (invalid), DHCP on");
}

TEST(StoredText, SaysWhatTheAdapterStores) {
    const struct {
        std::optional<StoredIpv4> stored;
        std::string text;
    } cases[] = {
        {std::nullopt, "nothing"},
        {stored_dhcp(), "DHCP"},
        {StoredIpv4{true, {address}, {mask}}, "DHCP"},
        {stored_static(), "static " + address + " " + mask},
        {StoredIpv4{false, {}, {}}, "static, no address"},
        {StoredIpv4{false, {"10.1.2.3", "10.9.9.9"}, {"255.0.0.0", "255.255.0.0"}},
         "static 10.1.2.3 255.0.0.0, 10.9.9.9 255.255.0.0"},
        {StoredIpv4{false, {"10.1.2.3", "10.9.9.9"}, {"255.0.0.0"}},
         "static 10.1.2.3 255.0.0.0, 10.9.9.9 (no mask)"},
        {StoredIpv4{false, {}, {"255.0.0.0"}}, "static (no address) 255.0.0.0"},
    };
    // A DHCP flag wins even when addresses are stored. Addresses and masks pair by position, so a
    // missing mask shows "(no mask)" and a missing address "(no address)".
    for (const auto& c : cases) {
        EXPECT_EQ(stored_text(testing::storing(adapter("A", target), c.stored)), c.text);
    }
}

// What an undo takes back: ours live (in any state of detection, on any
// link), or ours stored; nothing else, not even ours beside another.
TEST(SetByThisTool, OursLiveOrStoredAndNothingElse) {
    const struct {
        std::vector<Ipv4Address> ipv4;
        std::optional<StoredIpv4> stored;
        bool ours;
    } cases[] = {
        {{wanted_address()}, std::nullopt, true},
        {{wanted_address(DadState::duplicate)}, stored_dhcp(), true},
        {{wanted_address(DadState::tentative)}, std::nullopt, true},
        {{}, stored_static(), true},
        {{{"169.254.7.1", 16}}, stored_static(), true},
        {{}, std::nullopt, false},
        {{}, stored_dhcp(), false},
        {{wanted_address(), {"10.1.2.3", 24}},
         StoredIpv4{false, {address, "10.1.2.3"}, {mask, mask}},
         false},
        {{{address, settings::prefix_length == 32 ? 31u : settings::prefix_length + 1}},
         StoredIpv4{false, {address}, {other_mask}},
         false},
    };
    for (const auto& c : cases) {
        // Each case runs with link both on and off, so the answer must not depend on the link.
        for (const bool link : {true, false}) {
            AdapterEntry entry = testing::storing(adapter("A", target, c.ipv4), c.stored);
            entry.connected = link;
            EXPECT_EQ(set_by_this_tool(entry), c.ours) << held_text(entry);
        }
    }
}

TEST(StandingText, SaysWhatTheAdapterHasOrWhoHasTheAddress) {
    AdapterEntry entry =
        testing::connected(adapter("A", target, {wanted_address(DadState::duplicate)}));
    // A connected duplicate with DHCP off is reported as a conflict. With DHCP on it falls to
    // listing what it has, and without link, to what it stores.
    EXPECT_EQ(standing_text(entry, standing_of(entry)),
              "another device on the network already uses " + address);
    entry.dhcp_enabled = true;
    EXPECT_EQ(standing_text(entry, standing_of(entry)),
              "has IPv4 " + wanted_address_text() + " (duplicate), DHCP on");
    entry.connected = false;
    EXPECT_EQ(standing_text(entry, standing_of(entry)), "not connected; stores nothing");
    entry.stored = stored_static();
    EXPECT_EQ(standing_text(entry, standing_of(entry)),
              "not connected; stores static " + address + " " + mask);
}

TEST(WantedAddress, IsTheBuiltInAddressWithTheMasksPrefixLength) {
    EXPECT_EQ(wanted_address_text(),
              address + "/" + std::to_string(settings::prefix_length_of(settings::subnet_mask)));
    EXPECT_EQ(settings::prefix_length_of("255.255.255.0"), 24u);
    EXPECT_EQ(settings::prefix_length_of("255.255.0.0"), 16u);
    EXPECT_EQ(settings::prefix_length_of("255.255.255.252"), 30u);
    EXPECT_EQ(settings::prefix_length_of("255.255.255.255"), 32u);
    EXPECT_EQ(settings::prefix_length_of("128.0.0.0"), 1u);
    EXPECT_EQ(settings::prefix_length_of("0.0.0.0"), 0u);
}

}  // namespace
}  // namespace ssip::testing
