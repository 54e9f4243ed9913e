// The adapter scan: list the adapters, pick those whose hardware address is
// the target, announce each one and hand it to netsh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform.hpp"

namespace ssip {

inline constexpr std::uint32_t error_buffer_overflow = 111;  // ERROR_BUFFER_OVERFLOW
inline constexpr std::uint32_t error_no_data = 232;          // ERROR_NO_DATA

// The hardware address as text: each byte as two upper-case hex digits,
// joined by ':'. nullopt for length 0. At most 8 bytes are read (the most an
// adapter record holds).
std::optional<std::string> format_mac(const std::uint8_t* bytes, std::size_t length);

// The line printed before netsh runs, line feed included. Note the name is
// shown inside quotes without escaping, and the line ends with a space.
std::string announcement_line(std::string_view name, std::string_view address);

// ---- The adapter query ------------------------------------------------------
//
// GetAdaptersAddresses fills a caller-supplied buffer and answers
// ERROR_BUFFER_OVERFLOW with the size it needs when the buffer is too small.
// The policy, kept here so it can be tested without Windows:
//
//   - the first buffer is 15000 bytes;
//   - on ERROR_BUFFER_OVERFLOW the buffer is replaced by one of the reported
//     size and the query repeated, ten queries at most;
//   - any other non-zero answer (ERROR_NO_DATA when there are no adapters
//     included) fails at once.
//
// Failure descriptions (function text in quotes, code in decimal):
//
//   query answered an error        "GetAdapterAddresses"               <answer>
//   no memory for a buffer         "GetAdaptersAddresses"              1
//   tenth query still overflowed   "GetAdapterAddresses: alloc error"  111
//   LUID to index failed           "ConvertInterfaceLuidToIndex"       <answer>

inline constexpr std::uint32_t first_query_size = 15000;
inline constexpr int max_queries = 10;

// The records buffer. Held in 8-byte words so the records inside are aligned.
struct QueryBuffer {
    std::unique_ptr<std::uint64_t[]> words;
    std::uint32_t size = 0;
    void* data() const { return words.get(); }
};

// query(buffer, size): returns the system's answer, and on overflow leaves
// the required size in `size`.
using AdapterQuery = std::function<std::uint32_t(void* buffer, std::uint32_t& size)>;
// Returns nullptr when no memory is to be had.
using WordAllocator = std::function<std::unique_ptr<std::uint64_t[]>(std::size_t words)>;

std::unique_ptr<std::uint64_t[]> allocate_words(std::size_t words);

// Runs the query under the policy above. Throws Failure with the listing
// description on failure.
QueryBuffer query_adapters(const AdapterQuery& query,
                           const WordAllocator& allocate = allocate_words);

// The Failure for the table row `function`/`code`.
[[noreturn]] void fail_listing(std::string_view function, std::int64_t code);
// The Failure for an adapter name that is not valid UTF-16.
[[noreturn]] void fail_listing_invalid_name();

// ---- The run ------------------------------------------------------------------

inline constexpr int exit_success = 0;
inline constexpr int exit_netsh_failed = 1;  // netsh refused the change for some adapter
inline constexpr int exit_stopped = 101;     // the run had to stop; the reason is on stderr

// Walks the adapter list once and configures every match, going on past a
// netsh that failed. Returns exit_success or exit_netsh_failed; throws
// Failure when the run must end early.
int run_scan(Platform& platform);

// The whole run, as main() has it: run_scan(), with whatever ends it early
// (a Failure, no memory, any other exception) written to standard error as
// "set-static-ip: <reason>" and answered with exit_stopped.
int run_tool(Platform& platform) noexcept;

}  // namespace ssip
