/*
 * Implements the adapter query's buffer policy: query_adapters allocates a word buffer, calls the
 * supplied query, and on an overflow answer repeats with the size the query wrote back, while the
 * fail_listing helpers turn each failure into a Failure that starts with the listing prefix.
 */
#include "adapter_query.hpp"

#include <new>
#include <string>

#include "failure.hpp"

namespace ssip {

std::unique_ptr<std::uint64_t[]> allocate_words(std::size_t words) {
    // The nothrow form yields nullptr instead of throwing, which query_adapters reports as the
    // no-memory failure.
    return std::unique_ptr<std::uint64_t[]>(new (std::nothrow) std::uint64_t[words]);
}

void fail_listing(std::string_view function, std::int64_t code) {
    std::string message(listing_failure_prefix);
    message += '"';
    message += function;
    message += "\" failed with code ";
    message += std::to_string(code);
    throw Failure(message);
}

void fail_listing_invalid_name() {
    throw Failure(std::string(listing_failure_prefix) + "an adapter name is invalid UTF-16");
}

QueryBuffer query_adapters(const AdapterQuery& query, const WordAllocator& allocate) {
    QueryBuffer buffer;
    std::uint32_t size = first_query_size;
    for (int attempt = 0; attempt < max_queries; ++attempt) {
        buffer.words.reset();  // release the old buffer before taking a new one
        // Rounds up to whole 8-byte words: 15000 bytes gives 1875 words, 15001 gives 1876.
        buffer.words = allocate((std::size_t{size} + 7) / 8);
        if (!buffer.words) {
            fail_listing("GetAdaptersAddresses", 1);
        }
        buffer.size = size;
        // The query may rewrite size; on overflow the next attempt allocates exactly that.
        const std::uint32_t answer = query(buffer.data(), size);
        if (answer == 0) {
            return buffer;
        }
        if (answer != error_buffer_overflow) {
            fail_listing("GetAdapterAddresses", static_cast<std::int32_t>(answer));
        }
    }
    fail_listing("GetAdapterAddresses: alloc error",
                 static_cast<std::int32_t>(error_buffer_overflow));
}

}  // namespace ssip
