#include "adapter_scan.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "failure.hpp"
#include "fake_platform.hpp"

namespace ssip {
namespace {

using testing::adapter;
using testing::child_result;
using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string target = "3A:E8:67:9D:62:08";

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

std::string line_for(const std::string& name) {
    return announcement_line(name, "192.168.55.100");
}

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

// ---- What netsh answered ------------------------------------------------------------

struct NetshCase {
    std::string label;
    std::vector<std::string> names;    // adapters carrying the target address, in list order
    std::vector<ChildResult> results;  // how each netsh run ends, in turn
    std::string stderr_text;           // everything written to standard error
    int status;
};

void PrintTo(const NetshCase& c, std::ostream* out) {
    *out << c.label;
}

// Where two long texts part, with a little of each from there.
std::string first_difference(const std::string& actual, const std::string& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at) +
           ":\n  actual:   " + ::testing::PrintToString(actual.substr(from, 120)) +
           "\n  expected: " + ::testing::PrintToString(expected.substr(from, 120));
}

class NetshOutcome : public ::testing::TestWithParam<NetshCase> {};

TEST_P(NetshOutcome, IsReportedOnStandardErrorAndInTheStatus) {
    const NetshCase& c = GetParam();
    FakePlatform platform;
    for (const std::string& name : c.names) {
        platform.adapters.push_back(adapter(name, target));
    }
    std::size_t runs = 0;
    platform.on_run = [&](const std::string&, const std::string&) { return c.results.at(runs++); };
    EXPECT_EQ(run_tool(platform), c.status);
    // Every adapter is handled, whatever the one before it answered.
    EXPECT_EQ(runs, c.names.size());
    std::string written;
    for (const std::string& text : platform.entries_with_prefix("stderr ")) {
        written += text;
    }
    EXPECT_TRUE(written == c.stderr_text) << first_difference(written, c.stderr_text);
    // Standard output holds the announcements only.
    std::vector<std::string> lines;
    for (const std::string& name : c.names) {
        lines.push_back(line_for(name));
    }
    EXPECT_EQ(platform.entries_with_prefix("write "), lines);
}

const std::string failed_e2 =
    "set-static-ip: netsh failed for adapter \"Ethernet 2\" with exit status ";
const std::string elevation = "The requested operation requires elevation (Run as administrator).";
const std::string long_out(output_keep_bytes + 100, 'o');
const std::string long_err = std::string(output_keep_bytes + 4464, 'e');

INSTANTIATE_TEST_SUITE_P(
    Table, NetshOutcome,
    ::testing::Values(
        NetshCase{
            "Success", {"Ethernet 2"}, {child_result(0, "Ok.\r\n\r\n", "warning\r\n")}, "", 0},
        NetshCase{"FailureWithAMessage",
                  {"Ethernet 2"},
                  {child_result(1, elevation + "\r\n\r\n")},
                  failed_e2 + "1:\n" + elevation + "\n",
                  1},
        NetshCase{"FirstOfTwoFails",
                  {"Ethernet 2", "Ethernet 3"},
                  {child_result(1, "", "Element not found.\r\n"), child_result(0, "Ok.\r\n")},
                  failed_e2 + "1:\nElement not found.\n",
                  1},
        NetshCase{"BothFail",
                  {"Ethernet 2", "LAN"},
                  {child_result(1, "one\r\n"), child_result(2, "two\r\n")},
                  failed_e2 + "1:\none\n" +
                      "set-static-ip: netsh failed for adapter \"LAN\" with exit status 2:\ntwo\n",
                  1},
        NetshCase{"OutputOverTheBound",
                  {"Ethernet 2"},
                  {child_result(1, long_out, long_err)},
                  // The kept part of standard output ends inside a line: standard
                  // error starts on a line of its own.
                  failed_e2 + "1:\n" + long_out.substr(0, output_keep_bytes) + "\n" +
                      std::string(output_keep_bytes, 'e') +
                      "\n(100 bytes of standard output and 4464 bytes of standard error left "
                      "out)\n",
                  1},
        NetshCase{"SystemStatusInBothForms",
                  {"Ethernet 2"},
                  {child_result(0xC0000005)},
                  failed_e2 + "3221225477 (0xC0000005) and wrote nothing\n",
                  1},
        NetshCase{"BytesThatDoNotDecode",
                  {"Ethernet 2"},
                  {child_result(1, "Schnittstelle \x8E\x94 \xFF\r\n", "\x81!\r\n")},
                  failed_e2 + "1:\nSchnittstelle \u00C4\u00F6 \uFFFD\r\n\uFFFD!\n",
                  1},
        NetshCase{"StandardOutputThenStandardErrorTrimmed",
                  {"Ethernet 2"},
                  {child_result(1, "\r\n \r\nout line\r\n", "\r\n\r\nerr line\r\n\r\n")},
                  failed_e2 + "1:\nout line\r\n\r\n\r\nerr line\n",
                  1}),
    [](const auto& info) { return info.param.label; });

TEST(NetshOutcome, AStopAfterAFailedNetshIsStatus101) {
    FakePlatform platform;
    platform.adapters = {adapter("A", target), adapter("B", target), adapter("C", target)};
    int runs = 0;
    platform.on_run = [&](const std::string&, const std::string&) -> ChildResult {
        if (++runs == 2) {
            throw Failure("failed to execute process: Access is denied. (Win32 error 5)");
        }
        return child_result(1, "refused");
    };
    EXPECT_EQ(run_tool(platform), 101);
    EXPECT_EQ(runs, 2);
    EXPECT_THAT(platform.entries_with_prefix("stderr "),
                ElementsAre("set-static-ip: netsh failed for adapter \"A\" with exit status 1:\n"
                            "refused\n",
                            "set-static-ip: failed to execute process: Access is denied. (Win32 "
                            "error 5)\n"));
}

// ---- What ends the run early ---------------------------------------------------------

TEST(RunTool, EveryWayOutEarlyIsStatus101WithItsReason) {
    struct Case {
        std::function<void()> thrower;
        std::string diagnostic;
    };
    const std::vector<Case> table = {
        {[] { throw Failure("failed to list network adapters: boom"); },
         "set-static-ip: failed to list network adapters: boom\n"},
        {[] { throw std::bad_alloc(); }, "set-static-ip: out of memory\n"},
        {[] { throw std::length_error("vector too long"); },
         "set-static-ip: unexpected error: vector too long\n"},
        {[] { throw 42; }, "set-static-ip: unexpected error\n"},
    };
    for (const Case& c : table) {
        FakePlatform platform;
        platform.adapters = {adapter("A", target)};
        platform.on_list = c.thrower;
        EXPECT_EQ(run_tool(platform), 101);
        EXPECT_THAT(platform.entries_with_prefix("stderr "), ElementsAre(c.diagnostic));
        EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
    }
}

TEST(RunTool, ACompleteRunIsStatus0AndQuiet) {
    FakePlatform platform;
    platform.adapters = {adapter("A", target), adapter("other", "00:11:22:33:44:55")};
    EXPECT_EQ(run_tool(platform), 0);
    EXPECT_THAT(platform.entries_with_prefix("stderr "), IsEmpty());
    EXPECT_EQ(platform.entries_with_prefix("run ").size(), 1u);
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
