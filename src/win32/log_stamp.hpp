// What starts every line of the log: the time in UTC and the computer's name.
#pragma once

#include <string>

#include "platform.hpp"

namespace ssip::win32 {

UtcTime utc_now();

// The DNS host name (what `hostname` prints). Throws Failure when the system
// cannot say.
std::string computer_name();

}  // namespace ssip::win32
