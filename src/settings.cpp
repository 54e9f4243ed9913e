// The one object that holds the built-in values: CMake compiles this file
// with the build's SET_STATIC_IP_* settings as compile definitions (and
// once more with other values, for the unit tests' second run), and every
// other object reads them through settings.hpp. The values are constants,
// initialised before any code runs.
#include "settings.hpp"

// The values come from CMake alone (its defaults are in
// cmake/SetStaticIpSettings.cmake, and CMakeLists.txt's
// ssip_add_built_in_values() compiles this file with them): a build without
// one does not claim one.
#if !defined(SET_STATIC_IP_VERSION) || !defined(SET_STATIC_IP_TARGET_MAC) || \
    !defined(SET_STATIC_IP_ADDRESS) || !defined(SET_STATIC_IP_MASK)
#error "the SET_STATIC_IP_* values are not defined"
#endif

namespace ssip::settings {

constexpr std::string_view version = SET_STATIC_IP_VERSION;
constexpr std::string_view target_mac = SET_STATIC_IP_TARGET_MAC;
constexpr std::string_view static_ip = SET_STATIC_IP_ADDRESS;
constexpr std::string_view subnet_mask = SET_STATIC_IP_MASK;
constexpr unsigned prefix_length = prefix_length_of(SET_STATIC_IP_MASK);

}  // namespace ssip::settings
