// What each argument list makes the tool do, over the fake platform: help
// and the version touch neither the adapters nor netsh, the dry run lists
// the adapters but starts nothing, a run lists and runs, and an argument that
// is not understood is refused before anything at all is done.
#include "command_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "adapter_scan.hpp"
#include "built_in_values.hpp"
#include "fake_platform.hpp"
#include "run_tool.hpp"
#include "settings.hpp"
#include "usage.hpp"

namespace ssip::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// nullopt: the arguments are refused.
struct FlagCase {
    std::vector<std::string> args;
    std::optional<Request> request;
    std::optional<std::string> log_path = std::nullopt;
    std::optional<unsigned> wait_seconds = std::nullopt;
    bool if_needed = false;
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
        EXPECT_EQ(command.wait_seconds, c.wait_seconds);
        EXPECT_EQ(command.if_needed, c.if_needed);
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
    EXPECT_EQ(status, *c.request == Request::check ? exit_not_done : exit_success);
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
        case Request::check:
            // It lists and starts nothing, whatever else was asked, and
            // finds the adapter not yet as a run leaves it.
            EXPECT_THAT(events_but_the_log(platform),
                        ElementsAre("list", StartsWith("write differs   \"Ethernet 2\" ")));
            break;
        case Request::run:
            // The adapter matches at once and is not yet as asked: --wait and
            // --if-needed change nothing here.
            EXPECT_THAT(events_but_the_log(platform),
                        ElementsAre("list", testing::look_for("Ethernet 2"),
                                    "write " + testing::line_for("Ethernet 2"), StartsWith("run "),
                                    testing::look_for("Ethernet 2")));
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
        FlagCase{{"/check"}, Request::check}, FlagCase{{"/CHECK"}, Request::check},
        FlagCase{{"-check"}, Request::check}, FlagCase{{"-Check"}, Request::check},
        FlagCase{{"--check"}, Request::check}, FlagCase{{"--CHECK"}, Request::check},
        FlagCase{{"/if-needed"}, Request::run, {}, {}, true},
        FlagCase{{"-If-Needed"}, Request::run, {}, {}, true},
        FlagCase{{"--if-needed"}, Request::run, {}, {}, true},
        FlagCase{{"--IF-NEEDED"}, Request::run, {}, {}, true},
        // The log in its three spellings, beside each request.
        FlagCase{{"--log", "C:\\logs\\a.log"}, Request::run, "C:\\logs\\a.log"},
        FlagCase{{"--LOG=a.log", "-WhatIf"}, Request::dry_run, "a.log"},
        FlagCase{{"/Log:a b.log", "/?"}, Request::help, "a b.log"},
        FlagCase{{"-version", "--log", "-"}, refused}, FlagCase{{"--log=-x"}, refused},
        // A value that starts as a flag does is judged alike in every form.
        FlagCase{{"--log=//./pipe/x"}, refused}, FlagCase{{"/log://./pipe/x"}, refused},
        FlagCase{{"--log", "//./pipe/x"}, refused}, FlagCase{{"-log=--dry-run"}, refused},
        FlagCase{{"/log:/WhatIf"}, refused}, FlagCase{{"--log=\u2013dry-run"}, refused},
        FlagCase{{"/wait:-5"}, refused}, FlagCase{{"--wait=/5"}, refused},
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
        // Help, then the version, then the dry run, then the check, in
        // whatever order given; --if-needed, --wait and --log go with each.
        FlagCase{{"--dry-run", "--version", "/?"}, Request::help},
        FlagCase{{"-h", "--dry-run"}, Request::help},
        FlagCase{{"--dry-run", "--version"}, Request::version},
        FlagCase{{"--version", "--dry-run"}, Request::version},
        FlagCase{{"--dry-run", "--dry-run"}, Request::dry_run},
        FlagCase{{"--check", "--dry-run"}, Request::dry_run},
        FlagCase{{"-WhatIf", "/check"}, Request::dry_run},
        FlagCase{{"--check", "--version"}, Request::version},
        FlagCase{{"/?", "--check"}, Request::help},
        FlagCase{{"--check", "--check"}, Request::check},
        FlagCase{{"/quiet", "--check", "/norestart"}, Request::check},
        FlagCase{{"--if-needed", "--check"}, Request::check, {}, {}, true},
        FlagCase{{"--dry-run", "/if-needed", "-if-needed"}, Request::dry_run, {}, {}, true},
        FlagCase{{"--check", "--wait", "60", "--log=c.log"}, Request::check, "c.log", 60},
        FlagCase{{"/wait:5", "-WhatIf"}, Request::dry_run, {}, 5},
        FlagCase{{"--if-needed", "--wait=900", "/S"}, Request::run, {}, 900, true},
        FlagCase{{"--wait", "3", "/?"}, Request::help, {}, 3},
        // The seconds: decimal digits, 1 to 3600.
        FlagCase{{"--wait=1"}, Request::run, {}, 1},
        FlagCase{{"--wait=3600"}, Request::run, {}, 3600},
        FlagCase{{"--wait=0060"}, Request::run, {}, 60}, FlagCase{{"--wait=0"}, refused},
        FlagCase{{"--wait", "0"}, refused}, FlagCase{{"--wait", "-1"}, refused},
        FlagCase{{"--wait=-1"}, refused}, FlagCase{{"--wait", "abc"}, refused},
        FlagCase{{"/wait:99999"}, refused}, FlagCase{{"--wait=3601"}, refused},
        FlagCase{{"-wait=1e3"}, refused}, FlagCase{{"--wait", " 5"}, refused},
        FlagCase{{"--wait=5 "}, refused}, FlagCase{{"--wait=+5"}, refused},
        FlagCase{{"--wait=5s"}, refused}, FlagCase{{"--wait=2.5"}, refused},
        FlagCase{{"--wait=0x10"}, refused}, FlagCase{{"--wait=99999999999999999999"}, refused},
        FlagCase{{"--wait=\u0665"}, refused},  // ARABIC-INDIC DIGIT FIVE
        FlagCase{{"--wait="}, refused}, FlagCase{{"--wait", ""}, refused},
        FlagCase{{"--wait"}, refused}, FlagCase{{"/wait:"}, refused},
        FlagCase{{"--wait", "--check"}, refused}, FlagCase{{"--wait", "\u20135"}, refused},
        FlagCase{{"--wait=5", "--wait", "5"}, refused}, FlagCase{{"--waits=5"}, refused},
        FlagCase{{"--wait5"}, refused}, FlagCase{{"--check=1"}, refused},
        FlagCase{{"--if-needed=yes"}, refused}, FlagCase{{"--ifneeded"}, refused},
        FlagCase{{"--checks"}, refused},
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
        FlagCase{{"--log=a", "/log:b"}, refused}, FlagCase{{"--log", "a", "-log", "a"}, refused},
        FlagCase{{"-log"}, refused}, FlagCase{{"/log", "-x"}, refused},
        FlagCase{{"/log", "\u2013dry-run"}, refused}, FlagCase{{"--log:"}, refused},
        FlagCase{{"--logfile=x"}, refused}, FlagCase{{"---log=x"}, refused},
        FlagCase{{"--log;x"}, refused},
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
        FlagCase{{"/quiet", "\u2013-dry-run"}, refused}, FlagCase{{"--check", "--wait=0"}, refused},
        FlagCase{{"/?", "--wait"}, refused}));

// Each flag that takes a value, in each convention the help names: after
// "--", "-" or "/", the value as the next argument or after '=' or ':', the
// flag in lower and in upper case.
std::vector<FlagCase> value_forms() {
    std::vector<FlagCase> cases;
    for (const char* lead : {"--", "-", "/"}) {
        for (const char* separator : {"", "=", ":"}) {
            for (const char* word : {"log", "LOG", "wait", "Wait"}) {
                const bool log = word[0] == 'l' || word[0] == 'L';
                // A value the parser could mistake for something else: a
                // drive's colon and a space in the file name, a second '='.
                const std::string value = log ? "C:\\logs\\a=b c.log" : "60";
                const std::string flag = std::string(lead) + word;
                FlagCase c{*separator == '\0' ? std::vector<std::string>{flag, value}
                                              : std::vector<std::string>{flag + separator + value},
                           Request::run};
                if (log) {
                    c.log_path = value;
                } else {
                    c.wait_seconds = 60;
                }
                cases.push_back(c);
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ValueForms, Flags, ::testing::ValuesIn(value_forms()));

// What the help says the tool takes, it takes: each flag the help names, with
// a value where the help shows one (FILE, SECONDS), is read without a
// refusal: a form added to the help and not to the parser, or dropped from
// the parser and not from the help, fails here.
TEST(HelpForms, EveryOneIsRead) {
    const std::string help = help_text();
    const std::regex flag(
        R"((?:^|[\s\[(,|])((?:--|-|/)[A-Za-z?][A-Za-z?-]*)(?:([=:]| )(FILE|SECONDS)\b)?)");
    std::size_t forms = 0;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), flag);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& found = *it;
        std::vector<std::string> args = {found[1].str()};
        const std::string value = found[3].str() == "SECONDS" ? "5" : "a.log";
        if (found[2].matched && found[2].str() == " ") {
            args.push_back(value);
        } else if (found[2].matched) {
            args[0] += found[2].str() + value;
        }
        EXPECT_EQ(read_command_line(args).refusal, "") << found[0].str();
        ++forms;
    }
    // Not vacuous: the help names a form of each request and value flag.
    EXPECT_GE(forms, 10u) << help;
}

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
        RefusalCase{{"--log=a", "/log:b"}, "\"/log:b\" names a second log; a run writes one"},
        RefusalCase{{"-log", "a", "/LOG", "b"}, "\"/LOG\" names a second log; a run writes one"},
        RefusalCase{{"-log", "--check"}, "\"-log\" needs a file name"},
        RefusalCase{{"--log=//./pipe/x"}, "\"--log=//./pipe/x\" needs a file name"},
        RefusalCase{{"/log:\u2013dry-run"}, "\"/log:<U+2013>dry-run\" needs a file name"},
        // The wait names the flag as given and the range.
        RefusalCase{{"--wait"}, "\"--wait\" needs a number of seconds from 1 to 3600"},
        RefusalCase{{"--wait", "-1"}, "\"--wait\" needs a number of seconds from 1 to 3600"},
        RefusalCase{{"-Wait="}, "\"-Wait=\" needs a number of seconds from 1 to 3600"},
        RefusalCase{{"--wait=-1"}, "\"--wait=-1\" needs a number of seconds from 1 to 3600"},
        RefusalCase{{"/WAIT:abc"},
                    "\"/WAIT\" needs a number of seconds from 1 to 3600, not \"abc\""},
        RefusalCase{{"--wait", "99999"},
                    "\"--wait\" needs a number of seconds from 1 to 3600, not \"99999\""},
        RefusalCase{{"--wait", " 5"},
                    "\"--wait\" needs a number of seconds from 1 to 3600, not \" 5\""},
        RefusalCase{{"--wait=\u0665"},
                    "\"--wait\" needs a number of seconds from 1 to 3600, not \"<U+0665>\""},
        RefusalCase{{"/wait:5", "--wait", "6"},
                    "\"--wait\" asks for a second wait; give one, of 1 to 3600 seconds"}));

// ---- Look-alikes of '-' and '/' ------------------------------------------------------

// Every character a word processor or a web page puts where '-' or '/' was
// meant, with its Unicode name: one that the parser did not know would let
// "--log <it>dry-run" take the dry run as the log's name and change the
// network.
struct LookAlikeCase {
    std::string character;
    std::string name;  // "U+2010 HYPHEN"
    char meant;
};

void PrintTo(const LookAlikeCase& c, std::ostream* out) {
    *out << c.name;
}

class LookAlike : public ::testing::TestWithParam<LookAlikeCase> {};

TEST_P(LookAlike, BeforeAFlagIsNoValueAndAloneIsNamed) {
    const LookAlikeCase& c = GetParam();
    const std::string flag = c.character + "dry-run";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--log", flag}, {"/log", flag}, {"--log=" + flag}, {"--wait", flag}}) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", testing::target)};
        EXPECT_EQ(run_tool(platform, args), exit_bad_arguments) << ::testing::PrintToString(args);
        EXPECT_THAT(platform.entries_with_prefix("stderr "),
                    ElementsAre(::testing::HasSubstr(" needs a ")));
        EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
    }
    FakePlatform platform;
    EXPECT_EQ(run_tool(platform, {flag}), exit_bad_arguments);
    EXPECT_THAT(platform.entries_with_prefix("stderr "),
                ElementsAre(StartsWith("set-static-ip: unknown argument \"<" +
                                       c.name.substr(0, c.name.find(' ')) +
                                       ">dry-run\": it starts "
                                       "with " +
                                       c.name + ", not '" + c.meant + "'\n")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LookAlike,
    ::testing::Values(LookAlikeCase{"\u00AD", "U+00AD SOFT HYPHEN", '-'},
                      LookAlikeCase{"\u2010", "U+2010 HYPHEN", '-'},
                      LookAlikeCase{"\u2011", "U+2011 NON-BREAKING HYPHEN", '-'},
                      LookAlikeCase{"\u2012", "U+2012 FIGURE DASH", '-'},
                      LookAlikeCase{"\u2013", "U+2013 EN DASH", '-'},
                      LookAlikeCase{"\u2014", "U+2014 EM DASH", '-'},
                      LookAlikeCase{"\u2015", "U+2015 HORIZONTAL BAR", '-'},
                      LookAlikeCase{"\u2212", "U+2212 MINUS SIGN", '-'},
                      LookAlikeCase{"\uFE58", "U+FE58 SMALL EM DASH", '-'},
                      LookAlikeCase{"\uFE63", "U+FE63 SMALL HYPHEN-MINUS", '-'},
                      LookAlikeCase{"\uFF0D", "U+FF0D FULLWIDTH HYPHEN-MINUS", '-'},
                      LookAlikeCase{"\u2044", "U+2044 FRACTION SLASH", '/'},
                      LookAlikeCase{"\u2215", "U+2215 DIVISION SLASH", '/'},
                      LookAlikeCase{"\u29F8", "U+29F8 BIG SOLIDUS", '/'},
                      LookAlikeCase{"\uFF0F", "U+FF0F FULLWIDTH SOLIDUS", '/'}),
    [](const auto& info) {
        const std::string& name = info.param.name;
        return name.substr(2, name.find(' ') - 2);
    });

}  // namespace
}  // namespace ssip::testing
