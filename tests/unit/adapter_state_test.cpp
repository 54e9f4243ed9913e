// The one judgement of an adapter against what a run leaves on it, and the
// text that shows what it has.
#include "adapter_state.hpp"

#include <gtest/gtest.h>

#include "built_in_values.hpp"
#include "fake_platform.hpp"
#include "settings.hpp"

namespace ssip {
namespace {

using testing::adapter;
using testing::target;
using testing::wanted_address;

const std::string address(settings::static_ip);
const unsigned other_prefix = settings::prefix_length == 32 ? 31 : settings::prefix_length + 1;

struct StandingCase {
    std::string label;
    std::vector<Ipv4Address> ipv4;
    bool dhcp;
    Standing standing;
    bool as_a_run_leaves_it;
};

void PrintTo(const StandingCase& c, std::ostream* out) {
    *out << c.label;
}

class Judgement : public ::testing::TestWithParam<StandingCase> {};

TEST_P(Judgement, OfOneAdapter) {
    const StandingCase& c = GetParam();
    AdapterEntry entry = adapter("A", target, c.ipv4);
    entry.dhcp_enabled = c.dhcp;
    EXPECT_EQ(standing_of(entry), c.standing);
    EXPECT_EQ(as_a_run_leaves_it(c.standing), c.as_a_run_leaves_it);
}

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
                     false}),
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
    EXPECT_EQ(ipv4_text(entry),
              "IPv4 10.1.2.3/24, 169.254.7.1/16 (tentative), 10.9.9.9/8 (duplicate), "
              "10.8.8.8/32 (deprecated), 10.7.7.7/0 (invalid), DHCP on");
}

TEST(StandingText, SaysWhatTheAdapterHasOrWhoHasTheAddress) {
    AdapterEntry entry = adapter("A", target, {wanted_address(DadState::duplicate)});
    EXPECT_EQ(standing_text(entry, standing_of(entry)),
              "another device on the network already uses " + address);
    entry.dhcp_enabled = true;
    EXPECT_EQ(standing_text(entry, standing_of(entry)),
              "has IPv4 " + wanted_address_text() + " (duplicate), DHCP on");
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
}  // namespace ssip
