// The time that passes, for the bounds of the tool's waits.
#pragma once

#include <cstdint>

namespace ssip::win32 {

// GetTickCount64: milliseconds since the system started, never going back
// (unlike the system time, which the administrator or a time service sets).
std::uint64_t monotonic_ms();

// Sleep: the thread waits `milliseconds`.
void pause_ms(unsigned milliseconds);

}  // namespace ssip::win32
