// The stack protector's run-time of our own: the guard is set before any
// code of the program runs, differs from one process to the next, and a
// smashed canary or an overrunning checked copy ends the process at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "this_program.hpp"
#include "win32/system_headers.hpp"

extern "C" std::uintptr_t __stack_chk_guard;

namespace ssip {
namespace {

// The value the guard holds until it is set.
constexpr std::uintptr_t unset_guard = 0x2B992DDFA232;

// Read while the C++ run-time initialises this program, before main: a
// guard set by a constructor (as libssp's is) may not be set yet.
const std::uintptr_t guard_before_main = __stack_chk_guard;

TEST(StackGuard, SetBeforeAnyCodeOfTheProgramRuns) {
    EXPECT_NE(__stack_chk_guard, unset_guard);
    EXPECT_NE(__stack_chk_guard, 0u);
    EXPECT_EQ(guard_before_main, __stack_chk_guard);
}

// Run as a child by the next test.
TEST(StackGuard, DISABLED_PrintIt) {
    std::printf("guard=%llx\n", static_cast<unsigned long long>(__stack_chk_guard));
}

TEST(StackGuard, DiffersFromOneProcessToTheNext) {
    const std::string first =
        testing::value_in(testing::output_of_child_test("StackGuard.DISABLED_PrintIt"), "guard");
    const std::string second =
        testing::value_in(testing::output_of_child_test("StackGuard.DISABLED_PrintIt"), "guard");
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second);
}

// Writes `count` bytes into a 16-byte local array: past its end, over the
// canary, for any count above 16. The count comes through a volatile so
// that the compiler cannot see the overrun coming.
__attribute__((noinline)) void fill_local_buffer(std::size_t count) {
    char buffer[16];
    volatile std::size_t n = count;
    for (std::size_t i = 0; i < n; ++i) {
        reinterpret_cast<volatile char*>(buffer)[i] = 'x';
    }
    std::printf("%c\n", buffer[0]);
}

// A checked copy into `destination` of `size` bytes, with room for 8.
__attribute__((noinline)) void copy_into_eight(const char* source, std::size_t size) {
    char destination[8];
    std::memcpy(destination, source, size);
    std::printf("%c\n", destination[0]);
}

// gtest's death tests run the statement in a new process of this program.
TEST(StackGuardDeathTest, ASmashedCanaryEndsTheProcessAtOnce) {
    fill_local_buffer(16);  // fits: nothing happens
    EXPECT_EXIT(fill_local_buffer(64),
                ::testing::ExitedWithCode(static_cast<int>(STATUS_STACK_BUFFER_OVERRUN)), "");
}

TEST(StackGuardDeathTest, ACheckedCopyThatWouldOverrunEndsTheProcessAtOnce) {
    const char source[32] = "0123456789abcdefghijklmnopqrstu";
    volatile std::size_t fits = 8;
    volatile std::size_t overruns = 9;
    copy_into_eight(source, fits);
    EXPECT_EXIT(copy_into_eight(source, overruns),
                ::testing::ExitedWithCode(static_cast<int>(STATUS_STACK_BUFFER_OVERRUN)), "");
}

}  // namespace
}  // namespace ssip
