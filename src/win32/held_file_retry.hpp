// Another process may hold a file in a way that keeps this one out for a
// while: a reader that shares no writing (as .NET's File.OpenRead does), or
// a byte-range lock over what is to be written (mandatory on Windows).
// Anyone who may read the log can do either, so the log's open and its
// appends wait that out for a bounded time rather than give up at once.
#pragma once

#include <cstdint>

#include "win32/clock.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

inline constexpr unsigned held_retry_pause_ms = 100;

// Whether `error` says that another process holds the file.
inline bool held_by_another(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The time the retries take: the system's clock, unless a test gives another.
struct RetryClock {
    std::uint64_t (*now_ms)();
    void (*pause_ms)(unsigned milliseconds);
};
inline constexpr RetryClock system_retry_clock{monotonic_ms, pause_ms};

// Calls `attempt` (true when it succeeded; otherwise GetLastError() says
// why) again while it fails because another process holds the file,
// pausing between calls, until `bound_ms` have passed since the first.
// What the last call answered, its GetLastError() kept.
template <typename Attempt>
bool retried_while_held(Attempt attempt, std::uint64_t bound_ms,
                        const RetryClock& clock = system_retry_clock) {
    const std::uint64_t start = clock.now_ms();
    while (!attempt()) {
        const DWORD error = GetLastError();
        if (!held_by_another(error) || clock.now_ms() - start >= bound_ms) {
            SetLastError(error);
            return false;
        }
        clock.pause_ms(held_retry_pause_ms);
    }
    return true;
}

}  // namespace ssip::win32
