/*
 * Checks format_mac over byte arrays of several lengths, each case pairing bytes with the expected
 * text. Empty input gives no text at all (nullopt). Each byte becomes two upper-case hex digits,
 * and the digits are joined by colons. Bytes past the eighth are dropped, so nine bytes yield
 * eight pairs.
 */
#include "mac_text.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ssip {
namespace {

struct MacCase {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> text;
};

class MacText : public ::testing::TestWithParam<MacCase> {};

TEST_P(MacText, IsUpperCaseHexWithColons) {
    const MacCase& c = GetParam();
    EXPECT_EQ(format_mac(c.bytes.data(), c.bytes.size()), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, MacText,
    ::testing::Values(MacCase{{}, std::nullopt}, MacCase{{0x0A}, "0A"},
                      MacCase{{0x3A, 0xE8, 0x67, 0x9D, 0x62, 0x08}, "3A:E8:67:9D:62:08"},
                      MacCase{{0x00, 0x01, 0x02, 0x03, 0x0F, 0xF0}, "00:01:02:03:0F:F0"},
                      MacCase{{0x3A, 0xE8, 0x67, 0x9D, 0x62, 0x08, 0xAB, 0xCD},
                              "3A:E8:67:9D:62:08:AB:CD"},
                      // A record never holds more than eight bytes.
                      MacCase{{1, 2, 3, 4, 5, 6, 7, 8, 9}, "01:02:03:04:05:06:07:08"}));

}  // namespace
}  // namespace ssip
