// What starts every line of the log: the time in UTC, the computer's name
// and what tells the run apart (its process id and the start's millisecond).
#pragma once

#include <cstdint>
#include <string>

#include "platform.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

inline UtcTime utc_now() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return {now.wYear,   now.wMonth,  now.wDay,         now.wHour,
            now.wMinute, now.wSecond, now.wMilliseconds};
}

// The DNS host name (what `hostname` prints). Throws Failure when the system
// cannot say.
std::string computer_name();

inline std::uint32_t process_id() {
    return GetCurrentProcessId();
}

}  // namespace ssip::win32
