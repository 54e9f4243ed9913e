// The stack protector's run-time, in place of GCC's libssp.
//
// -fstack-protector-strong makes each function with a local array or an
// address taken keep a copy of __stack_chk_guard below its return address
// and compare it on the way out, calling __stack_chk_fail when it differs.
// libssp sets the guard in a constructor that calls CryptoAPI, which loads
// DLLs by name before wmain() can restrict where DLLs come from, so a DLL
// planted beside the exe would be loaded then. Here the guard is set by the
// first TLS callback: the loader runs it once every import is bound and
// before the entry point, so before any constructor and any protected
// function, and it loads nothing.
//
// The seed is what kernel32 answers without a DLL, as MSVC seeds its
// security cookie:
//
//   source                      what it adds
//   --------------------------  -------------------------------------------
//   GetSystemTimeAsFileTime     the start time, to 100 ns
//   QueryPerformanceCounter     a counter that differs between any two starts
//   the time-stamp counter      the same, read by the processor itself
//   process and thread ids      differ between processes running at once
//   a stack address             the stack's place, chosen by ASLR
//
// mixed so that every bit of the guard depends on every bit of the seed.
// A failed check ends the process at once (fail_fast()): nothing of a
// corrupted stack runs on.

#include <x86intrin.h>

#include <cstdint>

#include "win32/fail_fast.hpp"
#include "win32/system_headers.hpp"

// The value the guard has until the TLS callback sets it (MSVC's default
// cookie): a program whose callback never ran still has a canary, and the
// tests can tell that it did not.
extern "C" {
// The name the compiler's canary code reads.
std::uintptr_t __stack_chk_guard = 0x2B992DDFA232;  // NOLINT(clang-diagnostic-reserved-identifier)
}

namespace {

// The finaliser of SplitMix64: a bijection in which each output bit
// depends on every input bit.
std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58476D1CE4E5B9u;
    value ^= value >> 27;
    value *= 0x94D049BB133111EBu;
    value ^= value >> 31;
    return value;
}

// Protected functions compare against the guard: this one must not be one.
__attribute__((no_stack_protector)) void NTAPI set_stack_guard(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_PROCESS_ATTACH) {
        return;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const std::uint64_t ids =
        (std::uint64_t{GetCurrentProcessId()} << 32) | std::uint64_t{GetCurrentThreadId()};
    const int on_the_stack = 0;
    std::uint64_t seed = mix((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
    seed = mix(seed ^ static_cast<std::uint64_t>(counter.QuadPart));
    seed = mix(seed ^ __rdtsc());
    seed = mix(seed ^ ids);
    seed = mix(seed ^ reinterpret_cast<std::uintptr_t>(&on_the_stack));
    // Never the default, and never 0, which a stray zeroed word would match.
    if (seed == 0 || seed == __stack_chk_guard) {
        seed = ~__stack_chk_guard;
    }
    __stack_chk_guard = seed;
}

// .CRT$XLB sorts before the run-time's own TLS callback (.CRT$XLC) and the
// linker keeps every .CRT$XL* entry, referenced or not.
__attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK stack_guard_callback =
    set_stack_guard;

}  // namespace

// The name the compiler's canary code calls.
extern "C" [[noreturn]] void __stack_chk_fail() {  // NOLINT(clang-diagnostic-reserved-identifier)
    ssip::win32::fail_fast();
}
