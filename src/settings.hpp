// The tool's built-in configuration. These are constants of the program,
// fixed when it is built: no argument, file or environment variable changes
// them. The arguments (src/command_line.hpp) choose only what the run does
// with these values and where its record goes, never the values themselves,
// and the tool reads no environment variable. A build sets other values
// through CMake's SET_STATIC_IP_* settings, which reach settings.cpp alone:
// every other object reads them from there, so the same objects of the core
// and of its tests link with either the build's values or others (the unit
// tests are linked and run with both).
#pragma once

#include <cstddef>
#include <string_view>

namespace ssip::settings {

// The project's version, from CMake's project().
extern const std::string_view version;

// Upper-case hexadecimal with colons: the form format_mac() produces, since
// the match is on the text.
extern const std::string_view target_mac;
extern const std::string_view static_ip;
extern const std::string_view subnet_mask;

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
extern const unsigned prefix_length;

}  // namespace ssip::settings
