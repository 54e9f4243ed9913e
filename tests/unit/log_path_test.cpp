// Which --log paths name a file, over the fake platform: a device, a pipe
// or another object of the system's namespace is refused with 101 before
// anything is opened, listed or run; every plain path to a file, relative
// ones included, goes on to be opened.
#include "log_path.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "built_in_values.hpp"
#include "fake_platform.hpp"
#include "run_tool.hpp"
#include "text.hpp"

namespace ssip::testing {
namespace {

using ::testing::ElementsAre;

// The reasons, as the diagnostic gives them.
const std::string namespace_form =
    "the \\\\.\\ and \\\\?\\ forms lead to devices and the system's other objects";
const std::string nt_form = "the \\??\\ form leads to devices and the system's other objects";
const std::string pipe_share =
    "\\\\server\\pipe\\ and \\\\server\\mailslot\\ lead to pipes and mailslots";
const std::string share_only =
    "a path on a share is \\\\server\\share\\ and the file's folders and name";
const std::string device =
    "its last part is a device's name (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$, "
    "CONOUT$), whatever follows it after a '.'";
const std::string folder = "it ends with a folder, not with a file's name";
const std::string not_absolute =
    "the system made it a path neither on a drive (C:\\...) nor on a share "
    "(\\\\server\\share\\...)";

struct PathCase {
    std::string path;
    std::string problem;  // empty: the path is opened
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.path;
}

class GivenPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(GivenPath, IsOpenedOnlyWhenItNamesAFile) {
    const PathCase& c = GetParam();
    for (const char* request : {"/quiet", "--dry-run"}) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", testing::target)};
        const int status = run_tool(platform, {request, "--log=" + c.path});
        // A value that starts with '/' is taken for a forgotten one, in
        // every form: refused before anything is opened. The text's own
        // judgement of it still stands for the path the system makes.
        if (c.path.front() == '/') {
            EXPECT_EQ(status, exit_bad_arguments);
            EXPECT_THAT(platform.events(), ElementsAre(::testing::StartsWith("stderr ")));
            EXPECT_EQ(log_path_problem(c.path, PathForm::given), c.problem);
            continue;
        }
        if (c.problem.empty()) {
            EXPECT_EQ(status, exit_success);
            EXPECT_EQ(platform.events().front(), "open_log " + c.path);
            continue;
        }
        // Nothing opened, listed, written or run: only the diagnostic.
        EXPECT_EQ(status, exit_stopped);
        EXPECT_THAT(platform.events(),
                    ElementsAre("stderr set-static-ip: the log \"" + ascii_text(c.path) +
                                "\" is not a path to a file: " + c.problem + "\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GivenPath,
    ::testing::Values(
        // Devices, pipes and the system's objects by their own forms, with
        // either slash.
        PathCase{R"(\\.\pipe\ssip)", namespace_form}, PathCase{R"(\\?\pipe\ssip)", namespace_form},
        PathCase{"//./pipe/ssip", namespace_form}, PathCase{R"(\/?\pipe\ssip)", namespace_form},
        PathCase{R"(\\?\C:\logs\x.log)", namespace_form},
        PathCase{R"(\\?\UNC\srv\share\x.log)", namespace_form},
        PathCase{R"(\\.\C:\logs\x.log)", namespace_form}, PathCase{R"(\\.\COM1)", namespace_form},
        PathCase{R"(\\.)", namespace_form}, PathCase{R"(\??\C:\logs\x.log)", nt_form},
        PathCase{R"(\??\pipe\ssip)", nt_form}, PathCase{R"(/??/pipe/ssip)", nt_form},
        // Pipes and mailslots on a server, this one's included.
        PathCase{R"(\\localhost\pipe\ssip)", pipe_share},
        PathCase{R"(\\srv\PIPE\ssip)", pipe_share}, PathCase{R"(\\*\mailslot\ssip)", pipe_share},
        PathCase{R"(\\srv\share)", share_only}, PathCase{R"(\\srv\share\)", share_only},
        PathCase{R"(\\srv)", share_only}, PathCase{R"(\\)", share_only},
        // A device's name as the last part, in any folder, in any case, with
        // an extension, a stream, dots or spaces after it.
        PathCase{"NUL", device}, PathCase{"nul", device}, PathCase{R"(C:\logs\NUL)", device},
        PathCase{R"(C:\logs\nul.txt)", device}, PathCase{R"(C:\logs\NUL.)", device},
        PathCase{R"(C:\logs\NUL .log)", device}, PathCase{R"(C:\logs\Nul  )", device},
        PathCase{R"(C:\logs\COM1:)", device}, PathCase{"C:/logs/Con", device},
        PathCase{"PRN", device}, PathCase{"aux.log", device}, PathCase{"COM1", device},
        PathCase{R"(C:\logs\com9.log)", device}, PathCase{"COM0", device}, PathCase{"LPT1", device},
        PathCase{R"(\\srv\share\lpt5.x.y)", device}, PathCase{"COM\u00B9", device},
        PathCase{"lpt\u00B3.log", device}, PathCase{"CONIN$", device},
        PathCase{R"(..\conout$)", device},
        // No file's name at the end.
        PathCase{R"(C:\logs\)", folder}, PathCase{R"(C:\)", folder}, PathCase{"C:", folder},
        PathCase{R"(C:\logs\..)", folder}, PathCase{R"(C:\logs\.)", folder},
        PathCase{R"(logs\ .)", folder}, PathCase{".", folder}, PathCase{"..", folder},
        // Paths to files: on a drive, on a share, relative to the current
        // folder or drive, and names that only resemble a device's.
        PathCase{R"(C:\Windows\Logs\set-static-ip.log)", ""}, PathCase{"c:/logs/x.log", ""},
        PathCase{R"(\\srv\share\x.log)", ""}, PathCase{R"(\\srv\share\logs\x.log)", ""},
        PathCase{"x.log", ""}, PathCase{R"(..\logs\x.log)", ""}, PathCase{R"(\logs\x.log)", ""},
        PathCase{"C:x.log", ""}, PathCase{R"(C:\logs\NULL)", ""},
        PathCase{R"(C:\logs\nul-log.txt)", ""}, PathCase{R"(C:\logs\x.nul)", ""},
        PathCase{R"(C:\logs\COM10)", ""}, PathCase{R"(C:\logs\COM)", ""},
        PathCase{R"(C:\logs\LPT1x.log)", ""}, PathCase{"C:\\logs\\COM\u00B2x", ""},
        PathCase{R"(C:\NUL\x.log)", ""}, PathCase{R"(C:\pipe\x.log)", ""},
        PathCase{R"(\\srv\share\pipe\x.log)", ""}, PathCase{R"(\\srv\pipes\x.log)", ""}));

// What the system made of a path, once absolute: only a drive-letter or UNC
// path to a file.
TEST(FullPath, IsOnADriveOrAShare) {
    const std::vector<PathCase> table = {
        {R"(C:\Windows\Logs\x.log)", ""}, {R"(\\srv\share\x.log)", ""},
        {"x.log", not_absolute},          {R"(\logs\x.log)", not_absolute},
        {"C:x.log", not_absolute},        {"C:", not_absolute},
        {R"(\\.\NUL)", namespace_form},   {R"(\\?\C:\x.log)", namespace_form},
        {R"(C:\logs\com3.txt)", device},
    };
    for (const PathCase& c : table) {
        EXPECT_EQ(log_path_problem(c.path, PathForm::full), c.problem) << c.path;
    }
}

}  // namespace
}  // namespace ssip::testing
