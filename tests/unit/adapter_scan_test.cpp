#include "adapter_scan.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "failure.hpp"
#include "fake_platform.hpp"

namespace ssip {
namespace {

using testing::adapter;
using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::line_for;
using testing::target;

// ---- MAC text ---------------------------------------------------------------

struct MacCase {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> text;
};

class MacText : public ::testing::TestWithParam<MacCase> {};

TEST_P(MacText, IsUpperCaseHexWithColons) {
    const MacCase& c = GetParam();
    EXPECT_EQ(format_mac(c.bytes.data(), c.bytes.size()), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, MacText,
    ::testing::Values(MacCase{{}, std::nullopt}, MacCase{{0x0A}, "0A"},
                      MacCase{{0x3A, 0xE8, 0x67, 0x9D, 0x62, 0x08}, "3A:E8:67:9D:62:08"},
                      MacCase{{0x00, 0x01, 0x02, 0x03, 0x0F, 0xF0}, "00:01:02:03:0F:F0"},
                      MacCase{{0x3A, 0xE8, 0x67, 0x9D, 0x62, 0x08, 0xAB, 0xCD},
                              "3A:E8:67:9D:62:08:AB:CD"},
                      // A record never holds more than eight bytes.
                      MacCase{{1, 2, 3, 4, 5, 6, 7, 8, 9}, "01:02:03:04:05:06:07:08"}));

// ---- Announcement line --------------------------------------------------------

TEST(AnnouncementLine, MatchesTheDocumentedBytes) {
    EXPECT_EQ(announcement_line("Ethernet 2", "192.168.55.100"),
              "netsh interface ipv4 set address name=\"Ethernet 2\" static 192.168.55.100 "
              "255.255.255.0 \n");
    EXPECT_EQ(announcement_line("", "192.168.55.100"),
              "netsh interface ipv4 set address name=\"\" static 192.168.55.100 255.255.255.0 \n");
    // The name is shown as it is: no escaping of quotes or backslashes.
    EXPECT_EQ(announcement_line("a\"b\\", "1.2.3.4"),
              "netsh interface ipv4 set address name=\"a\"b\\\" static 1.2.3.4 255.255.255.0 \n");
}

// ---- Adapter query policy ---------------------------------------------------------

// A scripted GetAdaptersAddresses: answers in turn, and records the buffer
// size it was offered each time.
struct ScriptedQuery {
    explicit ScriptedQuery(std::vector<std::uint32_t> script) : answers(std::move(script)) {}

    std::vector<std::uint32_t> answers;
    std::uint32_t required = 40000;
    std::vector<std::uint32_t> offered;

    AdapterQuery function() {
        return [this](void* buffer, std::uint32_t& size) {
            EXPECT_NE(buffer, nullptr);
            offered.push_back(size);
            const std::uint32_t answer = answers.at(offered.size() - 1);
            if (answer == error_buffer_overflow) {
                size = required;
            }
            return answer;
        };
    }
};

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

TEST(AdapterQuery, RetriesWithTheReportedSizeOnOverflow) {
    ScriptedQuery query{{error_buffer_overflow, error_buffer_overflow, 0}};
    query.required = 123457;
    const QueryBuffer buffer = query_adapters(query.function());
    EXPECT_THAT(query.offered, ElementsAre(15000u, 123457u, 123457u));
    EXPECT_EQ(buffer.size, 123457u);
}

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
    EXPECT_THAT(requested, ElementsAre(1875u, 1876u));  // whole 8-byte words, rounded up
}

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

// ---- The scan -------------------------------------------------------------------

std::string run_for(const std::string& name) {
    return "C:\\Windows\\system32\\netsh.exe | \"netsh\" interface ipv4 set address name= " + name +
           " static 192.168.55.100 255.255.255.0";
}

TEST(Scan, NoMatchWritesNothingAndRunsNothing) {
    FakePlatform platform;
    platform.adapters = {
        adapter("lo", std::nullopt),
        adapter("one off", "3A:E8:67:9D:62:09"),
        adapter("lower", "3a:e8:67:9d:62:08"),
        adapter("dashes", "3A-E8-67-9D-62-08"),
        adapter("long", "3A:E8:67:9D:62:08:00:00"),
        adapter("short", "3A:E8:67:9D:62"),
    };
    EXPECT_EQ(run_scan(platform), 0);
    EXPECT_THAT(platform.events(), ElementsAre("list"));
}

TEST(Scan, EveryMatchIsHandledInListOrder) {
    FakePlatform platform;
    platform.adapters = {
        adapter("other", "00:11:22:33:44:55"), adapter("First", target),
        adapter("none", std::nullopt),         adapter("Second", target),
        adapter("after", "3A:E8:67:9D:62:07"),
    };
    EXPECT_EQ(run_scan(platform), 0);
    EXPECT_THAT(platform.events(),
                ElementsAre("list", "write " + line_for("First"), "run " + run_for("First"),
                            "write " + line_for("Second"), "run " + run_for("Second")));
}

TEST(Scan, ListingFailureEndsTheRunBeforeAnyOutput) {
    FakePlatform platform;
    platform.on_list = [] { throw Failure("boom"); };
    platform.adapters = {adapter("First", target)};
    EXPECT_THROW(run_scan(platform), Failure);
    EXPECT_THAT(platform.events(), ElementsAre("list"));
}

TEST(Scan, OutputWithoutAHandleIsDroppedAndTheRunGoesOn) {
    for (const auto kind : {WriteResult::Kind::no_handle, WriteResult::Kind::invalid_handle}) {
        FakePlatform platform;
        platform.adapters = {adapter("A", target), adapter("B", target)};
        platform.write_results = {{kind, "The handle is invalid."}, {kind, ""}};
        EXPECT_EQ(run_scan(platform), 0);
        EXPECT_THAT(platform.entries_with_prefix("run "), ElementsAre(run_for("A"), run_for("B")));
    }
}

TEST(Scan, OtherOutputErrorsEndTheRunBeforeNetsh) {
    FakePlatform platform;
    platform.adapters = {adapter("A", target), adapter("B", target)};
    platform.write_results = {{WriteResult::Kind::failed, "The disk is full. (Win32 error 112)"}};
    try {
        run_scan(platform);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "failed printing to stdout: The disk is full. (Win32 error 112)");
    }
    EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
    EXPECT_EQ(platform.entries_with_prefix("write ").size(), 1u);
}

TEST(Scan, LaunchFailureStopsTheWalkAfterTheLine) {
    FakePlatform platform;
    platform.adapters = {adapter("A", target), adapter("B", target)};
    platform.on_run = [](const std::string&, const std::string&) -> ChildResult {
        throw Failure("failed to execute process: Access is denied. (Win32 error 5)");
    };
    EXPECT_THROW(run_scan(platform), Failure);
    EXPECT_THAT(platform.entries_with_prefix("write "), ElementsAre(line_for("A")));
    EXPECT_EQ(platform.entries_with_prefix("run ").size(), 1u);
}

TEST(Scan, MissingNetshStopsTheWalk) {
    FakePlatform platform;
    platform.files.clear();
    platform.adapters = {adapter("A", target), adapter("B", target)};
    try {
        run_scan(platform);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "failed to execute process: program not found");
    }
    EXPECT_THAT(platform.entries_with_prefix("write "), ElementsAre(line_for("A")));
    EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
}

TEST(Scan, NameReachesNetshAsOneArgument) {
    FakePlatform platform;
    platform.adapters = {adapter("LAN \"x\" \\", target)};
    run_scan(platform);
    EXPECT_THAT(platform.entries_with_prefix("run "),
                ElementsAre(HasSubstr(" name= \"LAN \\\"x\\\" \\\\\" static ")));
}

}  // namespace
}  // namespace ssip
