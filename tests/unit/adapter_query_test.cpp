/*
 * Tests query_adapters, the loop that sizes and fills a buffer for the adapter listing, by
 * swapping the system call for a scripted function and the allocator for counting or failing ones.
 * ScriptedQuery returns its answers in order and, on an overflow answer, reports a required size,
 * so each test can check the sizes offered, the buffer kept, and the text of any Failure thrown.
 * listing_message turns that Failure into a string so the table cases can compare messages
 * directly.
 */
#include "adapter_query.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "failure.hpp"

namespace ssip {
namespace {

using ::testing::ElementsAre;

// A scripted GetAdaptersAddresses: answers in turn, and records the buffer
// size it was offered each time.
struct ScriptedQuery {
    explicit ScriptedQuery(std::vector<std::uint32_t> script) : answers(std::move(script)) {}

    // One return code per call, used in order; a call beyond the script makes at() throw
    // std::out_of_range.
    std::vector<std::uint32_t> answers;
    // Written back into the caller's size only for an overflow answer; every other answer leaves
    // the size as it was offered.
    std::uint32_t required = 40000;
    // The size each call was offered, recorded before any change; its length is also the call
    // count, which picks the next answer.
    std::vector<std::uint32_t> offered;

    AdapterQuery function() {
        // The lambda captures this, so the ScriptedQuery must outlive every call of the function
        // it returns.
        return [this](void* buffer, std::uint32_t& size) {
            EXPECT_NE(buffer, nullptr);
            offered.push_back(size);
            // offered.size() - 1 is this call's index, so the first call gets answers[0].
            const std::uint32_t answer = answers.at(offered.size() - 1);
            if (answer == error_buffer_overflow) {
                size = required;
            }
            return answer;
        };
    }
};

// Gives the Failure text, or "(no failure)" when query_adapters returns; any other exception type
// passes through.
std::string listing_message(const AdapterQuery& query,
                            const WordAllocator& allocate = allocate_words) {
    try {
        query_adapters(query, allocate);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

TEST(AdapterQuery, FirstBufferIs15000Bytes) {
    ScriptedQuery query{{0}};
    const QueryBuffer buffer = query_adapters(query.function());
    EXPECT_THAT(query.offered, ElementsAre(15000u));
    EXPECT_EQ(buffer.size, 15000u);
    EXPECT_NE(buffer.data(), nullptr);
}

// The second overflow keeps the same required size, so the third call is offered 123457 again and
// succeeds; the buffer keeps that last size.
TEST(AdapterQuery, RetriesWithTheReportedSizeOnOverflow) {
    ScriptedQuery query{{error_buffer_overflow, error_buffer_overflow, 0}};
    query.required = 123457;
    const QueryBuffer buffer = query_adapters(query.function());
    EXPECT_THAT(query.offered, ElementsAre(15000u, 123457u, 123457u));
    EXPECT_EQ(buffer.size, 123457u);
}

// Nine overflows followed by a success: a tenth call is still made and succeeds.
TEST(AdapterQuery, SucceedsOnTheTenthQuery) {
    ScriptedQuery query{std::vector<std::uint32_t>(9, error_buffer_overflow)};
    query.answers.push_back(0);
    EXPECT_NO_THROW(query_adapters(query.function()));
    EXPECT_EQ(query.offered.size(), 10u);
}

struct ListingFailureCase {
    std::string label;
    std::vector<std::uint32_t> answers;
    std::string message;
};

class ListingFailure : public ::testing::TestWithParam<ListingFailureCase> {};

TEST_P(ListingFailure, NamesTheFunctionAndCode) {
    const ListingFailureCase& c = GetParam();
    ScriptedQuery query{c.answers};
    EXPECT_EQ(listing_message(query.function()), "failed to list network adapters: " + c.message);
    // Nothing is queried after the failing answer.
    EXPECT_EQ(query.offered.size(), std::min<std::size_t>(c.answers.size(), max_queries));
}

// The label becomes each case's test name; for TenOverflows, 12 answers are scripted but only
// max_queries calls are expected. For HighBit, 0x80004005 is 2147500037, and read as signed that
// is 2147500037 - 4294967296 = -2147467259.
INSTANTIATE_TEST_SUITE_P(
    Table, ListingFailure,
    ::testing::Values(
        ListingFailureCase{"NoData", {232}, "\"GetAdapterAddresses\" failed with code 232"},
        ListingFailureCase{
            "ErrorAfterOverflow", {111, 87}, "\"GetAdapterAddresses\" failed with code 87"},
        // The code is a signed 32-bit value.
        ListingFailureCase{
            "HighBit", {0x80004005u}, "\"GetAdapterAddresses\" failed with code -2147467259"},
        ListingFailureCase{"TenOverflows", std::vector<std::uint32_t>(12, error_buffer_overflow),
                           "\"GetAdapterAddresses: alloc error\" failed with code 111"}),
    [](const auto& info) { return info.param.label; });

// With allocation 1 failing, no query is made at all; with allocation 2 failing, the first query
// overflows and the retry buffer is never obtained, so one size was offered.
TEST(AdapterQuery, NoMemoryForTheFirstOrALaterBuffer) {
    for (const int failing_allocation : {1, 2}) {
        ScriptedQuery query{{error_buffer_overflow, 0}};
        int allocations = 0;
        const WordAllocator allocate = [&](std::size_t words) {
            return ++allocations == failing_allocation ? nullptr : allocate_words(words);
        };
        EXPECT_EQ(listing_message(query.function(), allocate),
                  "failed to list network adapters: \"GetAdaptersAddresses\" failed with code 1");
        EXPECT_EQ(query.offered.size(), static_cast<std::size_t>(failing_allocation - 1));
    }
}

TEST(AdapterQuery, BufferHoldsTheRequestedBytes) {
    std::vector<std::size_t> requested;
    const WordAllocator allocate = [&](std::size_t words) {
        requested.push_back(words);
        return allocate_words(words);
    };
    ScriptedQuery query{{error_buffer_overflow, 0}};
    query.required = 15001;
    query_adapters(query.function(), allocate);
    // 15000 bytes is exactly 1875 words, while 15001 bytes needs a partial word more, hence 1876.
    EXPECT_THAT(requested, ElementsAre(1875u, 1876u));  // whole 8-byte words, rounded up
}

// A uint32 code passed to fail_listing prints unsigned: 0xFFFFFFFF shows as 4294967295. The return
// inside the catch means reaching FAIL shows nothing was thrown.
TEST(ListingFailureText, LuidCodeIsUnsigned) {
    try {
        fail_listing("ConvertInterfaceLuidToIndex", std::uint32_t{0xFFFFFFFF});
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "failed to list network adapters: \"ConvertInterfaceLuidToIndex\" failed "
                     "with code 4294967295");
        return;
    }
    FAIL() << "no failure";
}

}  // namespace
}  // namespace ssip
