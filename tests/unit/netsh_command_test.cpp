#include "netsh_command.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "argv_parser.hpp"
#include "failure.hpp"
#include "fake_platform.hpp"
#include "settings.hpp"

namespace ssip {
namespace {

using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::IsEmpty;
using testing::parse_command_line;

std::string written_form(std::string_view argument) {
    std::string out;
    append_argument(out, argument);
    return out;
}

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

TEST_P(ArgumentQuoting, FollowsTheCRuntimeConvention) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(written_form(c.argument), c.written);
    // And the parser gives the argument back unchanged.
    EXPECT_THAT(parse_command_line("p " + c.written), ElementsAre("p", c.argument));
}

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
    static const std::vector<std::string> atoms = {
        " ",  "\t", "\"", "\\", "\\\\", "\\\"", "a", "Z", "=", "\xc3\xa9", "\xf0\x9f\x8c\x90",
        "\n", ";",  "^",  "%",  "''",
    };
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
        ASSERT_EQ(parse_command_line(line), expected) << line;
    }
}

// ---- PATH ---------------------------------------------------------------------

struct PathCase {
    std::string path;
    std::vector<std::string> entries;
};

class PathSplitting : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathSplitting, HonoursQuotesAndSkipsEmptyEntries) {
    EXPECT_EQ(split_path_list(GetParam().path), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathSplitting,
    ::testing::Values(PathCase{"", {}}, PathCase{";;;", {}}, PathCase{"C:\\a", {"C:\\a"}},
                      PathCase{"C:\\a;C:\\b", {"C:\\a", "C:\\b"}},
                      PathCase{";C:\\a;;C:\\b;", {"C:\\a", "C:\\b"}},
                      PathCase{"C:\\foo;C:\\som\"e;di\"r;C:\\bar",
                               {"C:\\foo", "C:\\some;dir", "C:\\bar"}},
                      PathCase{"\"C:\\Program Files\\x\";.", {"C:\\Program Files\\x", "."}},
                      PathCase{"\"\";a", {"a"}},   // quotes alone make an empty entry
                      PathCase{"\"a;b", {"a;b"}},  // an unclosed quote runs to the end
                      PathCase{"C:\\a b;\\\\srv\\share", {"C:\\a b", "\\\\srv\\share"}}));

TEST(AbsolutePath, DriveWithSeparatorOrTwoSeparators) {
    for (const char* path : {"C:\\x", "c:/x", "\\\\srv\\share", "//srv/share", "\\\\?\\C:\\x"}) {
        EXPECT_TRUE(is_absolute_path(path)) << path;
    }
    for (const char* path : {"", ".", ".\\x", "x", "\\x", "/x", "C:", "C:x", "1:\\x"}) {
        EXPECT_FALSE(is_absolute_path(path)) << path;
    }
}

TEST(JoinPath, AddsOneSeparator) {
    EXPECT_EQ(join_path("C:\\a", "netsh.exe"), "C:\\a\\netsh.exe");
    EXPECT_EQ(join_path("C:\\", "netsh.exe"), "C:\\netsh.exe");
    EXPECT_EQ(join_path("C:/a/", "netsh.exe"), "C:/a/netsh.exe");
    EXPECT_EQ(join_path(".", "netsh.exe"), ".\\netsh.exe");
}

// ---- Executable search ------------------------------------------------------------

// One search: the machine as the fake shows it, and what must be found and
// probed, in order. An empty `found` means "program not found".
struct SearchCase {
    std::string label;
    std::set<std::string> files;
    std::optional<std::string> path;
    bool places_known = true;  // own, system and Windows directory determinable
    bool full_path_fails = false;
    std::string found;
    std::vector<std::string> probes;
};

class FindExecutable : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FindExecutable, SearchesThePlacesInOrder) {
    const SearchCase& c = GetParam();
    FakePlatform platform;
    platform.files = c.files;
    platform.path = c.path;
    platform.full_path_fails = c.full_path_fails;
    if (!c.places_known) {
        platform.own_dir.reset();
        platform.system_dir.reset();
        platform.windows_dir.reset();
    }
    if (c.found.empty()) {
        EXPECT_EQ(failure_of([&] { find_executable(platform, "netsh"); }),
                  "failed to execute process: program not found");
    } else {
        EXPECT_EQ(find_executable(platform, "netsh"), c.found);
    }
    EXPECT_EQ(platform.entries_with_prefix("exists "), c.probes);
}

const std::string own = "C:\\tools\\netsh.exe";
const std::string system32 = "C:\\Windows\\system32\\netsh.exe";
const std::string windows = "C:\\Windows\\netsh.exe";

INSTANTIATE_TEST_SUITE_P(
    Table, FindExecutable,
    ::testing::Values(
        SearchCase{"OwnDirectoryFirst", {own, system32}, "D:\\bin", true, false, own, {own}},
        SearchCase{"SystemDirectorySecond",
                   {system32, windows},
                   {},
                   true,
                   false,
                   system32,
                   {own, system32}},
        SearchCase{"PathLast",
                   {"D:\\last\\netsh.exe"},
                   "D:\\first;D:\\last",
                   true,
                   false,
                   "D:\\last\\netsh.exe",
                   {own, system32, windows, "D:\\first\\netsh.exe", "D:\\last\\netsh.exe"}},
        SearchCase{"UnknownPlacesSkipped",
                   {"D:\\bin\\netsh.exe"},
                   "D:\\bin",
                   false,
                   false,
                   "D:\\bin\\netsh.exe",
                   {"D:\\bin\\netsh.exe"}},
        // "." is resolved against the working directory, after the fixed places.
        SearchCase{"RelativeEntryResolved",
                   {"C:\\work\\netsh.exe"},
                   ".;D:\\other",
                   true,
                   false,
                   "C:\\work\\netsh.exe",
                   {own, system32, windows, "C:\\work\\netsh.exe"}},
        SearchCase{"UnresolvableEntrySkipped",
                   {"C:\\work\\netsh.exe", "D:\\bin\\netsh.exe"},
                   ".;D:\\bin",
                   false,
                   true,
                   "D:\\bin\\netsh.exe",
                   {"D:\\bin\\netsh.exe"}},
        // The working directory is not a place of its own.
        SearchCase{"WorkingDirectoryNotSearched",
                   {"C:\\work\\netsh.exe"},
                   "D:\\bin",
                   true,
                   false,
                   "",
                   {own, system32, windows, "D:\\bin\\netsh.exe"}},
        // Without PATH the search ends after the Windows directory.
        SearchCase{"NotFoundWithoutPath", {}, {}, true, false, "", {own, system32, windows}}),
    [](const auto& info) { return info.param.label; });

TEST(FindExecutable, RelativeCandidateIsMadeAbsoluteBeforeTheTest) {
    FakePlatform platform;
    platform.files = {"C:\\work\\netsh.exe"};
    platform.path = ".";
    find_executable(platform, "netsh");
    EXPECT_THAT(platform.entries_with_prefix("full_path "), ElementsAre(".\\netsh.exe"));
}

TEST(SetAdapterAddress, StartsTheFoundNetshWithTheCommandLine) {
    FakePlatform platform;
    platform.files.insert("C:\\tools\\netsh.exe");
    set_adapter_address(platform, "x y\\", "10.1.2.3");
    // The address given, then the built-in mask.
    EXPECT_THAT(platform.entries_with_prefix("run "),
                ElementsAre("C:\\tools\\netsh.exe | \"netsh\" interface ipv4 set address name= "
                            "\"x y\\\\\" static 10.1.2.3 " +
                            std::string(settings::subnet_mask)));
}

}  // namespace
}  // namespace ssip
