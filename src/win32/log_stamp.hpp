// What starts every line of the log: the time in UTC and the computer's name.
#pragma once

#include <string>

#include "platform.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

inline UtcTime utc_now() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// The DNS host name (what `hostname` prints). Throws Failure when the system
// cannot say.
std::string computer_name();

}  // namespace ssip::win32
