// The pipes that capture a child's standard output and standard error, and
// the loop that reads both to their end.
#pragma once

#include <functional>
#include <string>

#include "netsh_output.hpp"
#include "win32/random_source.hpp"
#include "win32/unique_handle.hpp"

namespace ssip::win32 {

struct CapturePipe {
    UniqueHandle ours;   // read end: overlapped, not inheritable
    UniqueHandle child;  // write end: synchronous, inheritable
};

// The full name of a new capture pipe: "\\.\pipe\set-static-ip-" and 32
// hexadecimal digits from `random`, so that no other process can know it in
// advance. Throws Failure (a launch failure) when the generator fails.
std::wstring random_pipe_name(const RandomSource& random);

// Opens the child's end of the pipe `name`: write-only, synchronous, not
// shared, inheritable, and at identification level, so that whoever serves
// the pipe can tell who opened it but cannot act as them. An empty handle
// when the system refuses; GetLastError() tells why.
UniqueHandle open_child_end(const std::wstring& name);
using ChildEndOpener = std::function<UniqueHandle(const std::wstring& name)>;

// How many names make_capture_pipe() tries when each is lost.
inline constexpr int pipe_name_attempts = 10;

// A byte-mode pipe with one instance and a 64 KiB buffer each way, refusing
// remote clients, that only the tool's own user may open (OwnerOnlySecurity),
// and the child's end of it, opened with `open_child`. Named by `next_name`,
// called again for each name lost (taken by someone else, or opened by
// someone else first), up to pipe_name_attempts times. Throws Failure (a
// launch failure) when it cannot be made.
CapturePipe make_capture_pipe(const std::function<std::wstring()>& next_name,
                              const ChildEndOpener& open_child = open_child_end);

// Reads both pipes to their end, together, so a child that fills one pipe
// while the other is being read cannot stall, into `out_capture` and
// `err_capture`. Throws Failure when a read fails other than by the pipe's
// end.
void drain(UniqueHandle out, UniqueHandle err, BoundedCapture& out_capture,
           BoundedCapture& err_capture);

}  // namespace ssip::win32
