// The retries while another process holds a file, on a clock of the test's
// own: a sharing or lock violation is waited out up to the bound, any other
// failure is not, and the last failure's code is what the caller sees.
#include "win32/held_file_retry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ssip {
namespace {

std::uint64_t clock_now = 0;
std::vector<unsigned> pauses;

std::uint64_t test_now() {
    return clock_now;
}

void test_pause(unsigned milliseconds) {
    pauses.push_back(milliseconds);
    clock_now += milliseconds;
}

constexpr win32::RetryClock test_clock{test_now, test_pause};

struct RetryCase {
    std::string label;
    std::vector<DWORD> failures;  // the errors of the first calls, in turn; then success
    std::uint64_t bound_ms;
    bool succeeds;
    DWORD error;         // GetLastError() afterwards, when it does not succeed
    std::size_t called;  // how many times the attempt ran
};

void PrintTo(const RetryCase& c, std::ostream* out) {
    *out << c.label;
}

class HeldFileRetry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(HeldFileRetry, WaitsOutOnlyAnotherProcesssHoldForUpToTheBound) {
    const RetryCase& c = GetParam();
    clock_now = 5000;
    pauses.clear();
    std::size_t called = 0;
    const bool succeeded = win32::retried_while_held(
        [&] {
            if (called < c.failures.size()) {
                SetLastError(c.failures[called++]);
                return false;
            }
            ++called;
            return true;
        },
        c.bound_ms, test_clock);
    EXPECT_EQ(succeeded, c.succeeds);
    if (!c.succeeds) {
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(called, c.called);
    EXPECT_EQ(pauses.size(), c.called - 1);
    for (const unsigned pause : pauses) {
        EXPECT_EQ(pause, win32::held_retry_pause_ms);
    }
}

const std::vector<DWORD> held_for_ever(200, ERROR_SHARING_VIOLATION);

INSTANTIATE_TEST_SUITE_P(
    Table, HeldFileRetry,
    ::testing::Values(
        RetryCase{"AtOnce", {}, 10000, true, ERROR_SUCCESS, 1},
        RetryCase{"SharingViolationLetGo",
                  {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
                  10000,
                  true,
                  ERROR_SUCCESS,
                  3},
        RetryCase{"LockViolationLetGo",
                  {ERROR_LOCK_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION},
                  10000,
                  true,
                  ERROR_SUCCESS,
                  4},
        // Held past the bound: tried at 0, 100, ..., 1000 ms, then given up
        // with the holder's error.
        RetryCase{"HeldPastTheBound", held_for_ever, 1000, false, ERROR_SHARING_VIOLATION, 11},
        RetryCase{"OtherErrorAtOnce", {ERROR_ACCESS_DENIED}, 10000, false, ERROR_ACCESS_DENIED, 1},
        RetryCase{"OtherErrorAfterAHold",
                  {ERROR_LOCK_VIOLATION, ERROR_DISK_FULL},
                  10000,
                  false,
                  ERROR_DISK_FULL,
                  2}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace ssip
