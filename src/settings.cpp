// The one object that holds the built-in values: CMake compiles this file
// with the build's SET_STATIC_IP_* settings as compile definitions (and
// once more with other values, for the unit tests' second run), and every
// other object reads them through settings.hpp. The values are constants,
// initialised before any code runs.
#include "settings.hpp"

// There is no default version, so a program built without it does not
// claim one.
#ifndef SET_STATIC_IP_VERSION
#error "SET_STATIC_IP_VERSION is not defined: compile settings.cpp with ssip_settings"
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

constexpr std::string_view version = SET_STATIC_IP_VERSION;
constexpr std::string_view target_mac = SET_STATIC_IP_TARGET_MAC;
constexpr std::string_view static_ip = SET_STATIC_IP_ADDRESS;
constexpr std::string_view subnet_mask = SET_STATIC_IP_MASK;
constexpr unsigned prefix_length = prefix_length_of(SET_STATIC_IP_MASK);

}  // namespace ssip::settings
