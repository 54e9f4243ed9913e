// The pipes that capture a child's standard output and standard error, and
// the loop that reads both to their end.
#pragma once

#include "netsh_output.hpp"
#include "win32/unique_handle.hpp"

namespace ssip::win32 {

struct CapturePipe {
    UniqueHandle ours;   // read end: overlapped, not inheritable
    UniqueHandle child;  // write end: synchronous, inheritable
};

// A byte-mode pipe with one instance and a 64 KiB buffer each way, refusing
// remote clients. Throws Failure (a launch failure) when it cannot be made.
CapturePipe make_capture_pipe();

// Reads both pipes to their end, together, so a child that fills one pipe
// while the other is being read cannot stall, into `out_capture` and
// `err_capture`. Throws Failure when a read fails other than by the pipe's
// end.
void drain(UniqueHandle out, UniqueHandle err, BoundedCapture& out_capture,
           BoundedCapture& err_capture);

}  // namespace ssip::win32
