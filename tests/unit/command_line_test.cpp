// What each argument list makes the tool do, over the fake platform: help
// and the version touch neither the adapters nor netsh, the dry run lists
// the adapters but starts nothing, a run lists and runs, and an argument that
// is not understood is refused before anything at all is done.
#include "command_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "adapter_scan.hpp"
#include "built_in_values.hpp"
#include "fake_platform.hpp"
#include "run_tool.hpp"
#include "settings.hpp"
#include "usage.hpp"

namespace ssip {
namespace {

using testing::adapter;
using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// nullopt: the arguments are refused.
struct FlagCase {
    std::vector<std::string> args;
    std::optional<Request> request;
    std::optional<std::string> log_path = std::nullopt;
};

void PrintTo(const FlagCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.args);
}

// The platform's events without those of the log, which the log's own tests
// look at.
std::vector<std::string> events_but_the_log(const FakePlatform& platform) {
    std::vector<std::string> found;
    for (const std::string& event : platform.events()) {
        if (event.rfind("open_log ", 0) != 0 && event.rfind("append ", 0) != 0) {
            found.push_back(event);
        }
    }
    return found;
}

class Flags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Flags, DecideWhatTheRunTouches) {
    const FlagCase& c = GetParam();
    const CommandLine command = read_command_line(c.args);
    EXPECT_EQ(command.refusal.empty(), c.request.has_value());
    if (c.request) {
        EXPECT_EQ(command.request, *c.request);
        EXPECT_EQ(command.log_path, c.log_path);
    }

    FakePlatform platform;
    platform.adapters = {adapter("Ethernet 2", testing::target),
                         adapter("Wi-Fi", testing::near_miss_mac())};
    const int status = run_tool(platform, c.args);
    if (!c.request) {
        // Nothing listed, written, run or logged: only the refusal.
        EXPECT_EQ(status, exit_bad_arguments);
        EXPECT_THAT(platform.events(), ElementsAre("stderr " + command.refusal));
        EXPECT_THAT(command.refusal, StartsWith("set-static-ip: "));
        return;
    }
    EXPECT_EQ(status, exit_success);
    EXPECT_THAT(platform.entries_with_prefix("stderr "), IsEmpty());
    switch (*c.request) {
        case Request::help:
            EXPECT_THAT(platform.events(), ElementsAre("write " + help_text()));
            break;
        case Request::version:
            EXPECT_THAT(platform.events(), ElementsAre("write " + version_text(source_commit())));
            break;
        case Request::dry_run:
            EXPECT_THAT(events_but_the_log(platform),
                        ElementsAre("list", StartsWith("write set-static-ip " +
                                                       std::string(settings::version) +
                                                       " dry run: nothing is changed.\n")));
            break;
        case Request::run:
            EXPECT_THAT(events_but_the_log(platform),
                        ElementsAre("list", "write " + testing::line_for("Ethernet 2"),
                                    StartsWith("run ")));
            break;
    }
    // Help and the version keep no record.
    const bool logged = c.log_path && *c.request != Request::help && *c.request != Request::version;
    EXPECT_EQ(platform.entries_with_prefix("open_log ").size(), logged ? 1u : 0u);
}

const std::optional<Request> refused = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, Flags,
    ::testing::Values(
        FlagCase{{}, Request::run},
        // Each request in each convention, in any case: a request that
        // changes nothing must not become a run for a capital letter or for
        // the convention of another system.
        FlagCase{{"/?"}, Request::help}, FlagCase{{"-?"}, Request::help},
        FlagCase{{"/h"}, Request::help}, FlagCase{{"/H"}, Request::help},
        FlagCase{{"-h"}, Request::help}, FlagCase{{"-H"}, Request::help},
        FlagCase{{"/help"}, Request::help}, FlagCase{{"/Help"}, Request::help},
        FlagCase{{"-help"}, Request::help}, FlagCase{{"-HELP"}, Request::help},
        FlagCase{{"--help"}, Request::help}, FlagCase{{"--HELP"}, Request::help},
        FlagCase{{"/version"}, Request::version}, FlagCase{{"/VERSION"}, Request::version},
        FlagCase{{"-version"}, Request::version}, FlagCase{{"-Version"}, Request::version},
        FlagCase{{"--version"}, Request::version}, FlagCase{{"--VERSION"}, Request::version},
        FlagCase{{"/dry-run"}, Request::dry_run}, FlagCase{{"/DRY-RUN"}, Request::dry_run},
        FlagCase{{"-dry-run"}, Request::dry_run}, FlagCase{{"-Dry-Run"}, Request::dry_run},
        FlagCase{{"--dry-run"}, Request::dry_run}, FlagCase{{"--Dry-Run"}, Request::dry_run},
        FlagCase{{"-WhatIf"}, Request::dry_run}, FlagCase{{"-whatif"}, Request::dry_run},
        FlagCase{{"/WhatIf"}, Request::dry_run}, FlagCase{{"/WHATIF"}, Request::dry_run},
        // The log in its three spellings, beside each request.
        FlagCase{{"--log", "C:\\logs\\a.log"}, Request::run, "C:\\logs\\a.log"},
        FlagCase{{"--LOG=a.log", "-WhatIf"}, Request::dry_run, "a.log"},
        FlagCase{{"/Log:a b.log", "/?"}, Request::help, "a b.log"},
        FlagCase{{"-version", "--log", "-"}, refused}, FlagCase{{"--log=-x"}, Request::run, "-x"},
        // The installer switches, alone, with either lead and in any case,
        // and mixed with requests: ignored.
        FlagCase{{"/quiet"}, Request::run}, FlagCase{{"-Quiet"}, Request::run},
        FlagCase{{"/q"}, Request::run}, FlagCase{{"-Q"}, Request::run},
        FlagCase{{"/qn"}, Request::run}, FlagCase{{"-QN"}, Request::run},
        FlagCase{{"/s"}, Request::run}, FlagCase{{"/S"}, Request::run},
        FlagCase{{"-s"}, Request::run}, FlagCase{{"/silent"}, Request::run},
        FlagCase{{"-SILENT"}, Request::run}, FlagCase{{"/verysilent"}, Request::run},
        FlagCase{{"/VerySilent"}, Request::run}, FlagCase{{"/norestart"}, Request::run},
        FlagCase{{"-NoRestart"}, Request::run}, FlagCase{{"/passive"}, Request::run},
        FlagCase{{"-PASSIVE"}, Request::run}, FlagCase{{"/S", "/norestart"}, Request::run},
        FlagCase{{"/quiet", "/?"}, Request::help},
        FlagCase{{"/S", "--version", "/norestart"}, Request::version},
        FlagCase{{"/quiet", "--dry-run"}, Request::dry_run},
        FlagCase{{"-q", "/WhatIf", "/log:x"}, Request::dry_run, "x"},
        // Help, then the version, then the dry run, in whatever order given.
        FlagCase{{"--dry-run", "--version", "/?"}, Request::help},
        FlagCase{{"-h", "--dry-run"}, Request::help},
        FlagCase{{"--dry-run", "--version"}, Request::version},
        FlagCase{{"--version", "--dry-run"}, Request::version},
        FlagCase{{"--dry-run", "--dry-run"}, Request::dry_run},
        // Near misses: only whole arguments count, and every other one is
        // refused.
        FlagCase{{"--helpful"}, refused}, FlagCase{{"/??"}, refused}, FlagCase{{"/h?"}, refused},
        FlagCase{{"x/?"}, refused}, FlagCase{{"--version=1"}, refused},
        FlagCase{{"--dry-run "}, refused}, FlagCase{{" --dry-run"}, refused},
        FlagCase{{"--dry"}, refused}, FlagCase{{"--dryrun"}, refused},
        FlagCase{{"--dry-run=1"}, refused}, FlagCase{{"-dry_run"}, refused},
        FlagCase{{"--whatif"}, refused}, FlagCase{{"-v"}, refused}, FlagCase{{"/v"}, refused},
        FlagCase{{"/helpme"}, refused}, FlagCase{{""}, refused}, FlagCase{{"-"}, refused},
        FlagCase{{"---help"}, refused}, FlagCase{{"/-h"}, refused}, FlagCase{{"--h"}, refused},
        FlagCase{{std::string("/?\0", 3)}, refused}, FlagCase{{"--quiet"}, refused},
        FlagCase{{"/quiet:yes"}, refused}, FlagCase{{"quiet"}, refused},
        FlagCase{{"/norestart=1"}, refused}, FlagCase{{"Ethernet 2"}, refused},
        FlagCase{{"--log"}, refused}, FlagCase{{"--log="}, refused}, FlagCase{{"/log:"}, refused},
        FlagCase{{"--log", "--dry-run"}, refused}, FlagCase{{"--log", "/?"}, refused},
        // A forgotten file name before a flag typed with a look-alike: taken
        // as the file, "--log \u2013dry-run" would make the change.
        FlagCase{{"--log", "\u2013dry-run"}, refused}, FlagCase{{"--log", "\u2212WhatIf"}, refused},
        FlagCase{{"--log", "\uFF0F?"}, refused}, FlagCase{{"-WhatIf", "--log", "\u2014h"}, refused},
        FlagCase{{"--log=a", "/log:b"}, refused}, FlagCase{{"-log:x"}, refused},
        FlagCase{{"/log=x"}, refused}, FlagCase{{"--logfile=x"}, refused},
        // Look-alikes from other scripts: U+2013 (en dash), U+2014 (em dash),
        // U+2212 (minus sign), U+FF0F (full-width solidus), U+FF1F
        // (full-width question mark), U+0397 (Greek capital eta).
        FlagCase{{"\u2013-help"}, refused}, FlagCase{{"\u2013-dry-run"}, refused},
        FlagCase{{"\u2014dry-run"}, refused}, FlagCase{{"\u2212WhatIf"}, refused},
        FlagCase{{"\uFF0Fquiet"}, refused}, FlagCase{{"/\uFF1F"}, refused},
        FlagCase{{"/\u0397"}, refused},
        // A refused argument beside a request wins over it, wherever it stands.
        FlagCase{{"--dry-run", "--dryrun"}, refused}, FlagCase{{"-v", "/?"}, refused},
        FlagCase{{"/?", "--version", "-WhatIf", "/verbose"}, refused},
        FlagCase{{"/quiet", "\u2013-dry-run"}, refused}));

// ---- The refusal's words ----------------------------------------------------------

struct RefusalCase {
    std::vector<std::string> args;
    std::string first_line;  // after "set-static-ip: "
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.args);
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, NamesTheArgumentAndSaysNothingWasChanged) {
    const RefusalCase& c = GetParam();
    FakePlatform platform;
    EXPECT_EQ(run_tool(platform, c.args), 160);
    EXPECT_THAT(platform.events(),
                ElementsAre("stderr set-static-ip: " + c.first_line +
                            "\nNothing was changed; run \"set-static-ip /?\" for the arguments "
                            "it takes.\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(
        RefusalCase{{"--dryrun"}, "unknown argument \"--dryrun\""},
        RefusalCase{
            {"\u2013-dry-run"},
            "unknown argument \"<U+2013>-dry-run\": it starts with U+2013 EN DASH, not '-'"},
        RefusalCase{{"\uFF0Fquiet"},
                    "unknown argument \"<U+FF0F>quiet\": it starts with U+FF0F FULLWIDTH "
                    "SOLIDUS, not '/'"},
        // Control and non-ASCII characters by their numbers; only the first
        // argument not understood is named.
        RefusalCase{{"-v", "--dryrun"}, "unknown argument \"-v\""},
        RefusalCase{{"a\tb\x1b[2J\u00e9"}, "unknown argument \"a<U+0009>b<U+001B>[2J<U+00E9>\""},
        RefusalCase{{std::string("/?\0", 3)}, "unknown argument \"/?<U+0000>\""},
        RefusalCase{{"/\U0001F310"}, "unknown argument \"/<U+1F310>\""},
        RefusalCase{{"--log"}, "\"--log\" needs a file name"},
        RefusalCase{{"--Log", "-WhatIf"}, "\"--Log\" needs a file name"},
        RefusalCase{{"/log:"}, "\"/log:\" needs a file name"},
        RefusalCase{{"--log", "\u2013dry-run"}, "\"--log\" needs a file name"},
        RefusalCase{{"--log=a", "/log:b"}, "\"/log:b\" names a second log; a run writes one"}));

}  // namespace
}  // namespace ssip
