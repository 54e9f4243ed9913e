// What the tests expect of this build's own settings (settings.hpp): the
// target hardware address and addresses that differ from it in one detail,
// the built-in address and mask as the tests compare them, and the
// announcement line a run gives with them.
// Every test of the scan takes them from here, so the suite holds for any
// settings a build is configured with, not only the defaults.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "before_netsh.hpp"
#include "mac_text.hpp"
#include "settings.hpp"

namespace ssip::testing {

// The built-in hardware address, as the scan compares it.
inline const std::string target{settings::target_mac};

// The bytes of the target: two hexadecimal digits each, colons between.
inline std::vector<std::uint8_t> target_bytes() {
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at + 2 <= target.size(); at += 3) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(target.substr(at, 2), nullptr, 16)));
    }
    return bytes;
}

// The target with the bits `flip` of byte `index` inverted: an address the
// scan must not take for it.
inline std::string target_with_byte_changed(std::size_t index, std::uint8_t flip) {
    std::vector<std::uint8_t> bytes = target_bytes();
    bytes.at(index) ^= flip;
    return *format_mac(bytes.data(), bytes.size());
}

// The target with its last byte changed in one bit: the nearest miss.
inline std::string near_miss_mac() {
    return target_with_byte_changed(target_bytes().size() - 1, 0x01);
}

inline std::string lower_case(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The built-in address and mask, and the address as the system lists it
// once set ("192.168.55.100/24").
inline const std::string address{settings::static_ip};
inline const std::string mask{settings::subnet_mask};
inline const std::string wanted = address + "/" + std::to_string(settings::prefix_length);

// A prefix length the build's mask does not have.
inline const unsigned other_prefix =
    settings::prefix_length == 32 ? 31 : settings::prefix_length + 1;

// A mask the build does not have: stored with the address, it is not what a
// run leaves.
inline const std::string other_mask{
    settings::subnet_mask == std::string_view("255.255.0.0") ? "255.255.255.0" : "255.255.0.0"};

// The line announcing an adapter, with the built-in address and mask.
inline std::string line_for(const std::string& name) {
    return announcement_line(name, settings::static_ip, settings::subnet_mask);
}

}  // namespace ssip::testing
