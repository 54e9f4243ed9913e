// The tool's built-in configuration. These are constants of the program,
// fixed when it is built: no argument, file or environment variable changes
// them. The arguments (src/command_line.hpp) choose only what the run does
// with these values and where its record goes, never the values themselves,
// and the tool reads no environment variable. A build sets other values
// through the compile definitions below, which CMake passes from its
// SET_STATIC_IP_* settings.
#pragma once

#include <cstddef>
#include <string_view>

// The project's version, from CMake's project(); there is no default, so a
// program built without it does not claim one.
#ifndef SET_STATIC_IP_VERSION
#error "SET_STATIC_IP_VERSION is not defined: link the target with ssip_settings"
#endif

#ifndef SET_STATIC_IP_TARGET_MAC
#define SET_STATIC_IP_TARGET_MAC "3A:E8:67:9D:62:08"
#endif
#ifndef SET_STATIC_IP_ADDRESS
#define SET_STATIC_IP_ADDRESS "192.168.55.100"
#endif
#ifndef SET_STATIC_IP_MASK
#define SET_STATIC_IP_MASK "255.255.255.0"
#endif

namespace ssip::settings {

inline constexpr std::string_view version = SET_STATIC_IP_VERSION;

// Upper-case hexadecimal with colons: the form format_mac() produces, since
// the match is on the text.
inline constexpr std::string_view target_mac = SET_STATIC_IP_TARGET_MAC;
inline constexpr std::string_view static_ip = SET_STATIC_IP_ADDRESS;
inline constexpr std::string_view subnet_mask = SET_STATIC_IP_MASK;

// The number of one bits in a dotted-decimal mask: its prefix length, since
// the build accepts only masks whose one bits come first.
constexpr unsigned prefix_length_of(std::string_view mask) {
    unsigned ones = 0;
    unsigned octet = 0;
    for (std::size_t i = 0; i <= mask.size(); ++i) {
        if (i == mask.size() || mask[i] == '.') {
            for (; octet != 0; octet >>= 1) {
                ones += octet & 1;
            }
        } else {
            octet = octet * 10 + static_cast<unsigned>(mask[i] - '0');
        }
    }
    return ones;
}

// 24 for 255.255.255.0: how the system lists the built-in address once set.
inline constexpr unsigned prefix_length = prefix_length_of(subnet_mask);

}  // namespace ssip::settings
