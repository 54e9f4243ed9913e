// The adapter query's buffer policy and the failures of the listing, kept
// apart from the Win32 call so they can be tested without Windows.
//
// GetAdaptersAddresses fills a caller-supplied buffer and answers
// ERROR_BUFFER_OVERFLOW with the size it needs when the buffer is too small.
// The policy:
//
//   - the first buffer is 15000 bytes;
//   - on ERROR_BUFFER_OVERFLOW the buffer is replaced by one of the reported
//     size and the query repeated, ten queries at most;
//   - any other non-zero answer (ERROR_NO_DATA when there are no adapters
//     included) fails at once.
//
// Failure descriptions (function text in quotes, code in decimal):
//
//   query answered an error        "GetAdapterAddresses"               <answer>, signed
//   no memory for a buffer         "GetAdaptersAddresses"              1
//   tenth query still overflowed   "GetAdapterAddresses: alloc error"  111
//   LUID to index failed           "ConvertInterfaceLuidToIndex"       <answer>, unsigned
//
// These texts are kept exactly as they are, the missing "s" of
// "GetAdapterAddresses" and the signed or unsigned display of each code
// included: monitoring rules and scripts match them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace ssip {

inline constexpr std::uint32_t error_buffer_overflow = 111;  // ERROR_BUFFER_OVERFLOW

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

// The start of every listing failure's description.
inline constexpr std::string_view listing_failure_prefix = "failed to list network adapters: ";

// The Failure for the table row `function`/`code`.
[[noreturn]] void fail_listing(std::string_view function, std::int64_t code);
// The Failure for an adapter name that is not valid UTF-16.
[[noreturn]] void fail_listing_invalid_name();

}  // namespace ssip
