// The run-time of _FORTIFY_SOURCE's checked copies, in place of libssp's
// (see stack_guard.cpp for why libssp is not linked).
//
// Where the compiler knows the size of the destination but cannot prove
// that a copy fits, it calls __<function>_chk with that size; a copy that
// would not fit ends the process instead of overrunning. Only the memory
// functions are here: a program that needs another checked function fails
// to link, rather than take it from libssp.

#include <cstddef>
#include <cstring>

#include "win32/fail_fast.hpp"

// The names are the ones the compiler and the headers call: reserved, and
// so they must be.
// NOLINTBEGIN(clang-diagnostic-reserved-identifier)
extern "C" {

// (The headers declare it already, with GCC's own attribute.)
__attribute__((noreturn)) void __chk_fail() {
    ssip::win32::fail_fast();
}

void* __memcpy_chk(void* destination, const void* source, std::size_t size,
                   std::size_t destination_size) {
    if (size > destination_size) {
        __chk_fail();
    }
    return std::memcpy(destination, source, size);
}

void* __memmove_chk(void* destination, const void* source, std::size_t size,
                    std::size_t destination_size) {
    if (size > destination_size) {
        __chk_fail();
    }
    return std::memmove(destination, source, size);
}

void* __memset_chk(void* destination, int value, std::size_t size, std::size_t destination_size) {
    if (size > destination_size) {
        __chk_fail();
    }
    return std::memset(destination, value, size);
}

}  // extern "C"
// NOLINTEND(clang-diagnostic-reserved-identifier)
