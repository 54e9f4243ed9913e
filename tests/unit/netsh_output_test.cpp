#include "netsh_output.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ssip {
namespace {

// ---- The bound ------------------------------------------------------------------

struct CaptureCase {
    std::string label;
    std::vector<std::size_t> writes;  // sizes of the reads, in order
    std::size_t kept;
    std::uint64_t dropped;
};

class Capture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(Capture, KeepsTheFirstBytesAndCountsTheRest) {
    const CaptureCase& c = GetParam();
    BoundedCapture capture;
    std::string written;
    for (const std::size_t size : c.writes) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) {
            bytes += static_cast<char>('a' + (written.size() + i) % 26);
        }
        capture.append(bytes);
        written += bytes;
    }
    EXPECT_EQ(capture.kept(), written.substr(0, c.kept));
    EXPECT_EQ(capture.dropped(), c.dropped);
}

constexpr std::size_t bound = output_keep_bytes;

INSTANTIATE_TEST_SUITE_P(
    Writes, Capture,
    ::testing::Values(CaptureCase{"Nothing", {}, 0, 0}, CaptureCase{"Small", {10, 0, 20}, 30, 0},
                      CaptureCase{"ExactlyTheBound", {bound}, bound, 0},
                      CaptureCase{"OneOver", {bound - 1, 2}, bound, 1},
                      CaptureCase{"AfterTheBoundAllIsCounted", {bound, 5, 0, 7}, bound, 12},
                      CaptureCase{"OneLargeRead", {bound + 4464}, bound, 4464},
                      // 4 MiB in 32 KiB reads, as a flooding child gives them.
                      CaptureCase{"Flood", std::vector<std::size_t>(128, 32 * 1024), bound,
                                  4 * 1024 * 1024 - bound}),
    [](const auto& info) { return info.param.label; });

// ---- The status ------------------------------------------------------------------

TEST(ExitStatusText, DecimalAndForSystemCodesHexadecimal) {
    const std::vector<std::pair<std::uint32_t, std::string>> table = {
        {0, "0"},
        {1, "1"},
        {0x7FFFFFFF, "2147483647"},
        {0x80000000, "2147483648 (0x80000000)"},
        {0xC0000005, "3221225477 (0xC0000005)"},
        {0xC000013A, "3221225786 (0xC000013A)"},
        {0xFFFFFFFF, "4294967295 (0xFFFFFFFF)"},
    };
    for (const auto& [status, text] : table) {
        EXPECT_EQ(exit_status_text(status), text) << status;
    }
}

// ---- Trimming ------------------------------------------------------------------

TEST(TrimBlankLines, DropsBlankLinesAtEitherEndOnly) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"", ""},
        {"\r\n\r\n \t\r\n", ""},
        {"Ok.", "Ok."},
        {"Ok.\r\n\r\n", "Ok."},
        {"\r\n\r\nOk.\r\n", "Ok."},
        {"\n  indented\n", "  indented"},                  // the first line keeps its indentation
        {"one\r\n\r\n\r\ntwo\r\n", "one\r\n\r\n\r\ntwo"},  // blank lines inside stay
        {"last line  \t\r\n", "last line"},
        {"no line feed at all   ", "no line feed at all"},
    };
    for (const auto& [text, trimmed] : table) {
        EXPECT_EQ(trim_blank_lines(text), trimmed) << text;
    }
}

// ---- The report ------------------------------------------------------------------

// netsh's words can hold the adapter's name ("The interface <name> ..."), so
// a name made to move the cursor or turn the text round would reach the
// administrator's console through them. Each line is shown as the record
// shows it; the line ends between them stay as netsh wrote them.
TEST(NetshFailureReport, ShowsControlAndFormatCharactersInNetshsWords) {
    const std::string head = "set-static-ip: netsh failed for adapter \"LAN\" with exit status 1";
    const std::vector<std::pair<std::string, std::string>> table = {
        {"plain\r\nsecond\r\n", "plain\r\nsecond\n"},
        {"no carriage return\nhere", "no carriage return\nhere\n"},
        {"name \x1b[2J here\r\nnext", "name <U+001B>[2J here\r\nnext\n"},
        {"right \xe2\x80\xae to left\r\n", "right <U+202E> to left\n"},
        {"a\rb\r\nc", "a<U+000D>b\r\nc\n"},
        {"first\r\n\r\nafter a blank line", "first\r\n\r\nafter a blank line\n"},
    };
    for (const auto& [words, shown] : table) {
        EXPECT_EQ(netsh_failure_report("LAN", 1, words, 0, 0), head + ":\n" + shown) << words;
    }
}

TEST(NetshFailureReport, NamesTheStreamsThatLostBytes) {
    const std::string head = "set-static-ip: netsh failed for adapter \"LAN\" with exit status 1";
    EXPECT_EQ(netsh_failure_report("LAN", 1, "x", 0, 0), head + ":\nx\n");
    EXPECT_EQ(netsh_failure_report("LAN", 1, "x", 3, 0),
              head + ":\nx\n(3 bytes of standard output left out)\n");
    EXPECT_EQ(netsh_failure_report("LAN", 1, "x", 0, 4),
              head + ":\nx\n(4 bytes of standard error left out)\n");
    EXPECT_EQ(netsh_failure_report("LAN", 1, "x", 3, 4),
              head + ":\nx\n(3 bytes of standard output and 4 bytes of standard error left out)\n");
    // Only blank lines kept, but bytes dropped: the count is still told.
    EXPECT_EQ(netsh_failure_report("LAN", 1, "\r\n", 9, 0),
              head + ":\n(9 bytes of standard output left out)\n");
    EXPECT_EQ(netsh_failure_report("LAN", 1, " \r\n\r\n", 0, 0), head + " and wrote nothing\n");
}

}  // namespace
}  // namespace ssip
