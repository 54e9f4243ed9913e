// The end of a process whose memory can no longer be trusted: a stack
// canary or a checked copy found an overrun.
#pragma once

#include "win32/system_headers.hpp"

namespace ssip::win32 {

// __fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE): no handler and no
// unwinding run, and the process ends with STATUS_STACK_BUFFER_OVERRUN.
// Should the instruction return (a system without it), the process ends
// all the same.
[[noreturn]] inline void fail_fast() {
    asm volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE));
    TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
    __builtin_unreachable();
}

}  // namespace ssip::win32
