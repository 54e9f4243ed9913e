// What netsh writes: the part of each stream that is kept, and the diagnostic
// that shows it when netsh refuses the change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ssip {

// Each stream keeps this many bytes; the rest is read and dropped, so memory
// stays bounded whatever the child writes.
inline constexpr std::size_t output_keep_bytes = std::size_t{64} * 1024;

// The first output_keep_bytes of a stream, and how many bytes came after.
class BoundedCapture {
  public:
    void append(std::string_view bytes);
    const std::string& kept() const { return kept_; }
    std::uint64_t dropped() const { return dropped_; }

  private:
    std::string kept_;
    std::uint64_t dropped_ = 0;
};

// How a child ended: its exit status and what it wrote, as bytes in the
// code page it writes in.
struct ChildResult {
    std::uint32_t exit_status = 0;
    BoundedCapture out;
    BoundedCapture err;
};

// The status in decimal; from 0x80000000 on (the system's status codes, such
// as 0xC0000005 for an access violation) followed by its hexadecimal form:
// "3221225477 (0xC0000005)".
std::string exit_status_text(std::uint32_t status);

// `text` without the blank lines (nothing but spaces, tabs and carriage
// returns) at its start, and without the white space at its end.
std::string_view trim_blank_lines(std::string_view text);

// The diagnostic of a netsh run that exited with `status`, one line feed
// ended text:
//
//   set-static-ip: netsh failed for adapter "<name>" with exit status <status>:
//   <text, trimmed>
//   (<n> bytes of standard output and <m> bytes of standard error left out)
//
// `text` is what netsh wrote, as UTF-8, standard output then standard error.
// The last line is there only when bytes were dropped, naming the streams
// that lost some. When there is nothing to show, the first line ends with
// "and wrote nothing" instead of the colon.
std::string netsh_failure_report(std::string_view name, std::uint32_t status, std::string_view text,
                                 std::uint64_t out_dropped, std::uint64_t err_dropped);

}  // namespace ssip
