/*
 * Thin wrappers that pass the tool's clock and pauses to GetTickCount64 and Sleep.
 */
#include "win32/clock.hpp"

#include "win32/system_headers.hpp"

namespace ssip::win32 {

std::uint64_t monotonic_ms() {
    return GetTickCount64();
}

void pause_ms(unsigned milliseconds) {
    Sleep(milliseconds);
}

}  // namespace ssip::win32
