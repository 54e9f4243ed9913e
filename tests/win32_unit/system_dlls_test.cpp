// The restriction of the DLL search to the system directory: after it, a
// DLL beside the program is not loaded by name; a restriction the system
// refuses ends the run.
#include "win32/system_dlls.hpp"

#include <gtest/gtest.h>

#include "run_tool.hpp"

namespace ssip {
namespace {

// planted_dll.dll stands beside this test program. Each statement runs in
// a process of its own (a death test), so the restriction does not reach
// the other tests.
[[noreturn]] void exit_with_whether_the_planted_dll_loads() {
    std::exit(LoadLibraryW(L"planted_dll.dll") != nullptr ? 1 : 0);
}

TEST(SystemDllsDeathTest, ADllBesideTheProgramIsLoadedOnlyWithoutTheRestriction) {
    EXPECT_EXIT(exit_with_whether_the_planted_dll_loads(), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            win32::load_dlls_from_system_directory_only();
            exit_with_whether_the_planted_dll_loads();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SystemDllsDeathTest, ARestrictionTheSystemRefusesEndsTheRun) {
    // No such search flag: the system answers ERROR_INVALID_PARAMETER.
    EXPECT_EXIT(win32::load_dlls_from_system_directory_only(0x80000000),
                ::testing::ExitedWithCode(exit_stopped),
                "^set-static-ip: cannot limit the DLL search to the system directory: .*"
                "\\(Win32 error 87\\)\n$");
}

}  // namespace
}  // namespace ssip
