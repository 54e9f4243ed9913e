// Runs this test program again as a child, to see what a second process
// gets: only the test named runs there (a disabled one, which the parent's
// own run skips), and its standard output comes back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "win32/child_process.hpp"
#include "win32/system_headers.hpp"
#include "win32/wide_text.hpp"

namespace ssip::testing {

inline std::string this_program() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, static_cast<DWORD>(MAX_PATH));
    return win32::narrow_lossy(std::wstring_view(path, length));
}

// The standard output of this program run with only `test` (Suite.DISABLED_Name).
inline std::string output_of_child_test(const std::string& test) {
    const std::string program = this_program();
    const std::string command_line = "\"" + program + "\" --gtest_also_run_disabled_tests" +
                                     " --gtest_filter=" + test + " --gtest_brief=1";
    const ChildResult result =
        win32::run_captured(program, command_line, program.substr(0, program.rfind('\\')));
    EXPECT_EQ(result.exit_status, 0u) << result.out.kept() << result.err.kept();
    return result.out.kept();
}

// The text after "<key>=" on its line of `output`; empty when there is none.
inline std::string value_in(const std::string& output, const std::string& key) {
    const std::string marker = key + "=";
    const std::size_t at = output.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + marker.size();
    return output.substr(start, output.find_first_of("\r\n", start) - start);
}

}  // namespace ssip::testing
