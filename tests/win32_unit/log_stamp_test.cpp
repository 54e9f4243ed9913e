// What starts every line of the record: the system's time in UTC, to the
// millisecond that tells a run apart from others of the same second.
#include "win32/log_stamp.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ssip {
namespace {

// The system's time now, in milliseconds since 1601.
std::uint64_t system_ms() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return ((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) / 10000;
}

std::uint64_t as_ms(const UtcTime& time) {
    SYSTEMTIME system{};
    system.wYear = static_cast<WORD>(time.year);
    system.wMonth = static_cast<WORD>(time.month);
    system.wDay = static_cast<WORD>(time.day);
    system.wHour = static_cast<WORD>(time.hour);
    system.wMinute = static_cast<WORD>(time.minute);
    system.wSecond = static_cast<WORD>(time.second);
    system.wMilliseconds = static_cast<WORD>(time.millisecond);
    FILETIME file{};
    EXPECT_TRUE(SystemTimeToFileTime(&system, &file));
    return ((std::uint64_t{file.dwHighDateTime} << 32) | file.dwLowDateTime) / 10000;
}

// Between two readings of the system's clock within one second, not on
// its first millisecond: a time without its milliseconds would come before
// the first reading.
TEST(UtcNow, IsTheSystemsTimeToTheMillisecond) {
    bool within_a_second = false;
    for (int attempt = 0; attempt < 50 && !within_a_second; ++attempt) {
        const std::uint64_t before = system_ms();
        const UtcTime now = win32::utc_now();
        const std::uint64_t after = system_ms();
        EXPECT_LE(before, as_ms(now));
        EXPECT_LE(as_ms(now), after);
        EXPECT_GE(now.millisecond, 0);
        EXPECT_LE(now.millisecond, 999);
        within_a_second = before / 1000 == after / 1000 && before % 1000 != 0;
        if (!within_a_second) {
            Sleep(3);
        }
    }
    EXPECT_TRUE(within_a_second);
}

}  // namespace
}  // namespace ssip
