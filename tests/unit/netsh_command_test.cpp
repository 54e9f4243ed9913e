/*
 * Tests how a netsh address change is assembled and started. netsh_arguments builds the argument
 * list, and append_argument and build_command_line quote it into one command line that
 * parse_command_line must split back exactly, for fixed cases and for random ones. A nul byte
 * anywhere must fail before anything runs. find_netsh, run over FakePlatform, may probe only the
 * system directory's netsh.exe, which the fake's logged "exists" entries prove.
 * set_adapter_address must then launch that file with the system directory as its working
 * directory.
 */
#include "netsh_command.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "argv_parser.hpp"
#include "failure.hpp"
#include "fake_platform.hpp"
#include "settings.hpp"

namespace ssip::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Quotes one argument into an empty string, so each table row compares the text of that argument
// alone, without the program name or separating spaces.
std::string written_form(std::string_view argument) {
    std::string out;
    append_argument(out, argument);
    return out;
}

// Turns a thrown Failure into its message and a normal return into "(no failure)", so a single
// EXPECT_EQ shows which of the two happened. Any other exception is not caught and fails the test.
std::string failure_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

// ---- Argument list and command line -----------------------------------------

TEST(NetshArguments, AreTheNineInOrder) {
    // "name=" and the adapter's name are separate elements, so a name with a space stays one
    // argument. The mask follows the address.
    EXPECT_THAT(netsh_arguments("Ethernet 2", "192.168.55.100", "255.255.255.0"),
                ElementsAre("interface", "ipv4", "set", "address", "name=", "Ethernet 2", "static",
                            "192.168.55.100", "255.255.255.0"));
    EXPECT_THAT(netsh_arguments("LAN", "10.0.0.5", "255.255.0.0"),
                ElementsAre("interface", "ipv4", "set", "address", "name=", "LAN", "static",
                            "10.0.0.5", "255.255.0.0"));
}

struct QuoteCase {
    std::string argument;
    std::string written;
};

class ArgumentQuoting : public ::testing::TestWithParam<QuoteCase> {};

// The table holds the quoted form each argument must take.
TEST_P(ArgumentQuoting, FollowsTheCRuntimeConvention) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(written_form(c.argument), c.written);
    // And the parser gives the argument back unchanged.
    EXPECT_THAT(parse_command_line("p " + c.written), ElementsAre("p", c.argument));
}

// Backslashes are doubled only where a quote follows them. "x\" stays unquoted with one backslash,
// but "x y\" needs quotes, so its backslash becomes two and does not escape the closing quote.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentQuoting,
    ::testing::Values(QuoteCase{"Ethernet 2", "\"Ethernet 2\""}, QuoteCase{"LAN", "LAN"},
                      QuoteCase{"", "\"\""}, QuoteCase{"a\"b", "a\\\"b"},
                      QuoteCase{"a\\\"b", "a\\\\\\\"b"}, QuoteCase{"x\\", "x\\"},
                      QuoteCase{"x y\\", "\"x y\\\\\""}, QuoteCase{"C:\\a b", "\"C:\\a b\""},
                      // tabs quote like spaces; other white space does not
                      QuoteCase{"a\tb", "\"a\tb\""}, QuoteCase{"a\nb", "a\nb"},
                      QuoteCase{"a\rb\vc", "a\rb\vc"},
                      // backslash runs: before a quote doubled, elsewhere kept
                      QuoteCase{"x\\\\", "x\\\\"}, QuoteCase{"x y\\\\", "\"x y\\\\\\\\\""},
                      QuoteCase{"\\\\\"", "\\\\\\\\\\\""}, QuoteCase{"a\\b c", "\"a\\b c\""},
                      QuoteCase{"\"", "\\\""}, QuoteCase{"\" \"", "\"\\\" \\\"\""},
                      QuoteCase{" ", "\" \""}, QuoteCase{"name=", "name="},
                      // non-ASCII passes through as its bytes
                      QuoteCase{"R\xc3\xa9seau", "R\xc3\xa9seau"},
                      QuoteCase{"\xe7\xbd\x91 \xe5\x8d\xa1", "\"\xe7\xbd\x91 \xe5\x8d\xa1\""}));

// The program name is quoted even without a space, while "Ethernet 2" is quoted only because of
// its space.
TEST(CommandLine, ForEthernet2) {
    EXPECT_EQ(build_command_line(netsh_program,
                                 netsh_arguments("Ethernet 2", "192.168.55.100", "255.255.255.0")),
              "\"netsh\" interface ipv4 set address name= \"Ethernet 2\" static 192.168.55.100 "
              "255.255.255.0");
}

TEST(CommandLine, ForLan) {
    EXPECT_EQ(build_command_line(netsh_program,
                                 netsh_arguments("LAN", "192.168.55.100", "255.255.255.0")),
              "\"netsh\" interface ipv4 set address name= LAN static 192.168.55.100 255.255.255.0");
}

// A nul byte in the name or in the program raises the same Failure. The fake then shows no "run "
// entry, so the check comes before any launch.
TEST(CommandLine, NulInAnyArgumentFailsBeforeAnythingStarts) {
    using namespace std::string_literals;
    for (const std::string& name : {"a\0b"s, "\0"s, "x\0"s}) {
        EXPECT_EQ(failure_of([&] {
                      build_command_line("netsh", netsh_arguments(name, "1.2.3.4", "255.0.0.0"));
                  }),
                  "failed to execute process: nul byte found in provided data");
    }
    EXPECT_EQ(failure_of([] { build_command_line("net\0sh"s, {}); }),
              "failed to execute process: nul byte found in provided data");

    FakePlatform platform;
    EXPECT_EQ(failure_of([&] { set_adapter_address(platform, "a\0b"s, "1.2.3.4"); }),
              "failed to execute process: nul byte found in provided data");
    EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
}

// Generated argument lists survive the trip through the command line.
TEST(CommandLine, GeneratedArgumentsRoundTrip) {
    // Atoms chosen for what quoting must handle: spaces and tabs, quotes, backslash runs,
    // multi-byte UTF-8, a newline and shell characters.
    static const std::vector<std::string> atoms = {
        " ",  "\t", "\"", "\\", "\\\\", "\\\"", "a", "Z", "=", "\xc3\xa9", "\xf0\x9f\x8c\x90",
        "\n", ";",  "^",  "%",  "''",
    };
    // A fixed seed makes every run test the same 20000 lists. Each list holds 0 to 5 arguments of
    // 0 to 8 atoms, so empty lists and empty arguments occur too.
    std::mt19937 random(20261216);
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::string> arguments(random() % 6);
        for (std::string& argument : arguments) {
            const int length = static_cast<int>(random() % 9);
            for (int k = 0; k < length; ++k) {
                argument += atoms[random() % atoms.size()];
            }
        }
        std::vector<std::string> expected = {"netsh"};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        const std::string line = build_command_line("netsh", arguments);
        // ASSERT stops at the first mismatch and prints the line that failed to round-trip.
        ASSERT_EQ(parse_command_line(line), expected) << line;
    }
}

// A backslash is added only when the directory does not already end in a separator, and a forward
// slash counts as one.
TEST(JoinPath, AddsOneSeparator) {
    EXPECT_EQ(join_path("C:\\a", "netsh.exe"), "C:\\a\\netsh.exe");
    EXPECT_EQ(join_path("C:\\", "netsh.exe"), "C:\\netsh.exe");
    EXPECT_EQ(join_path("C:/a/", "netsh.exe"), "C:/a/netsh.exe");
    EXPECT_EQ(join_path(".", "netsh.exe"), ".\\netsh.exe");
}

// ---- Where netsh.exe is taken from -------------------------------------------------

const std::string system_netsh = "C:\\Windows\\system32\\netsh.exe";
// Every other place a netsh.exe could lie: beside the tool, in the working
// directory, in the Windows directory, in a PATH folder.
const std::set<std::string> planted = {"C:\\tools\\netsh.exe", "C:\\work\\netsh.exe",
                                       "C:\\Windows\\netsh.exe", "D:\\bin\\netsh.exe"};

// system_dir is what the fake reports, nullopt meaning it cannot be determined. probes lists the
// exact "exists" paths expected, in order.
struct NetshCase {
    std::string label;
    std::optional<std::string> system_dir;
    bool system_has_netsh;
    std::string found;  // empty: the failure below
    std::string failure;
    std::vector<std::string> probes;
};

class FindNetsh : public ::testing::TestWithParam<NetshCase> {};

// The planted copies lie everywhere else, yet only the system directory's netsh.exe may be found,
// or even probed.
TEST_P(FindNetsh, OnlyTheSystemDirectorysOwn) {
    const NetshCase& c = GetParam();
    FakePlatform platform;
    platform.system_dir = c.system_dir;
    platform.files = planted;
    if (c.system_has_netsh) {
        platform.files.insert(join_path(*c.system_dir, "netsh.exe"));
    }
    if (c.found.empty()) {
        EXPECT_EQ(failure_of([&] { find_netsh(platform); }), c.failure);
    } else {
        const NetshLocation netsh = find_netsh(platform);
        EXPECT_EQ(netsh.path, c.found);
        // The directory returned is the system directory itself, later used as the child's working
        // directory.
        EXPECT_EQ(netsh.directory, *c.system_dir);
    }
    EXPECT_EQ(platform.entries_with_prefix("exists "), c.probes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindNetsh,
    ::testing::Values(
        NetshCase{
            "SystemDirectory", "C:\\Windows\\system32", true, system_netsh, "", {system_netsh}},
        NetshCase{"SystemDirectoryAtARoot", "C:\\", true, "C:\\netsh.exe", "", {"C:\\netsh.exe"}},
        // Whatever lies elsewhere, nothing else is even looked at.
        NetshCase{"NotInTheSystemDirectory",
                  "C:\\Windows\\system32",
                  false,
                  "",
                  "failed to execute process: program not found: " + system_netsh,
                  {system_netsh}},
        NetshCase{"NoSystemDirectory",
                  std::nullopt,
                  false,
                  "",
                  "failed to execute process: program not found: the system directory cannot "
                  "be determined",
                  {}}),
    [](const auto& info) { return info.param.label; });

// The planted copies are added beside the fake's default system netsh, and the fake's default
// on_run handles the launch.
TEST(SetAdapterAddress, StartsTheSystemNetshInTheSystemDirectory) {
    FakePlatform platform;
    platform.files.insert(planted.begin(), planted.end());
    // The name "x y\" has a space and a trailing backslash, so it is quoted and its backslash
    // doubled, as the expected line shows.
    set_adapter_address(platform, "x y\\", "10.1.2.3");
    // The address given, then the built-in mask.
    EXPECT_THAT(platform.entries_with_prefix("run "),
                ElementsAre(system_netsh +
                            " | \"netsh\" interface ipv4 set address name= \"x y\\\\\" static "
                            "10.1.2.3 " +
                            std::string(settings::subnet_mask)));
    // The working directory is the system directory, not the tool's or the caller's.
    EXPECT_THAT(platform.run_directories, ElementsAre("C:\\Windows\\system32"));
}

}  // namespace
}  // namespace ssip::testing
