// IP Helper as the listing loads it: from the system directory only, and a
// DLL or function that is not there ends the run with a message naming it.
#include "win32/ip_helper.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "fake_platform.hpp"
#include "run_tool.hpp"
#include "win32/adapter_list.hpp"
#include "win32/error.hpp"
#include "win32/wide_text.hpp"

namespace ssip {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A platform that lists the system's adapters with IP Helper looked up
// under `names`.
class NamedIpHelperPlatform : public testing::FakePlatform {
  public:
    // Keeps its own copy of `names`, and every listing this platform makes looks IP Helper up
    // under it.
    explicit NamedIpHelperPlatform(win32::IpHelperNames names) : names_(names) {}
    // The only step that reaches the real system: the adapter details are ignored, "list" is
    // logged as the fake's other steps log theirs, and the system's adapters are listed with
    // `names_`.
    std::vector<AdapterEntry> list_adapters(const AdapterDetails&) override {
        log.push_back("list");
        return win32::list_system_adapters(names_);
    }

  private:
    win32::IpHelperNames names_;
};

// Each case gives one wrong name, either the DLL or one function. The run must then stop after one
// error line, before it writes or runs anything.
TEST(LoadIpHelper, AMissingDllOrFunctionStopsTheRunNamingIt) {
    // Default names. The expected messages show their DLL to be iphlpapi.dll; they fill every slot
    // a case does not change.
    const win32::IpHelperNames real;
    struct Case {
        win32::IpHelperNames names;
        std::string what;
        DWORD error;
    };
    // Cases with fewer names than the struct holds leave the later ones at their defaults, so each
    // case breaks exactly one lookup.
    const std::vector<Case> table = {
        {{L"no-such-helper.dll", real.get_adapters_addresses, real.convert_interface_luid_to_index},
         "cannot load no-such-helper.dll from the system directory",
         ERROR_MOD_NOT_FOUND},
        // Beside this test's exe, where LoadLibraryW would find it first.
        {{L"planted_dll.dll", real.get_adapters_addresses, real.convert_interface_luid_to_index},
         "cannot load planted_dll.dll from the system directory",
         ERROR_MOD_NOT_FOUND},
        {{real.dll, "GetAdaptersAddressesEx", real.convert_interface_luid_to_index},
         "\"GetAdaptersAddressesEx\" not found in iphlpapi.dll",
         ERROR_PROC_NOT_FOUND},
        {{real.dll, real.get_adapters_addresses, "ConvertInterfaceLuidToName"},
         "\"ConvertInterfaceLuidToName\" not found in iphlpapi.dll",
         ERROR_PROC_NOT_FOUND},
        // The look at one adapter's functions are looked up with the listing's.
        {{real.dll, real.get_adapters_addresses, real.convert_interface_luid_to_index,
          "GetIfEntry3"},
         "\"GetIfEntry3\" not found in iphlpapi.dll",
         ERROR_PROC_NOT_FOUND},
        {{real.dll, real.get_adapters_addresses, real.convert_interface_luid_to_index,
          real.get_if_entry2, "GetUnicastIpAddressTable2"},
         "\"GetUnicastIpAddressTable2\" not found in iphlpapi.dll",
         ERROR_PROC_NOT_FOUND},
        {{real.dll, real.get_adapters_addresses, real.convert_interface_luid_to_index,
          real.get_if_entry2, real.get_unicast_ip_address_table, "FreeMibTable2"},
         "\"FreeMibTable2\" not found in iphlpapi.dll",
         ERROR_PROC_NOT_FOUND},
    };
    for (const Case& c : table) {
        NamedIpHelperPlatform platform(c.names);
        // With no arguments the tool would only list adapters, so the load failure alone decides
        // the exit code.
        EXPECT_EQ(run_tool(platform, {}), exit_stopped) << c.what;
        // The error line reads: the tool's prefix, then the loader's own text, then the system's
        // description of the code it set.
        EXPECT_THAT(platform.entries_with_prefix("stderr "),
                    ElementsAre("set-static-ip: failed to list network adapters: " + c.what + ": " +
                                win32::describe_error(c.error) + "\n"));
        // A listing that fails must leave nothing changed: no file writes and no commands.
        EXPECT_THAT(platform.entries_with_prefix("write "), IsEmpty());
        EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
    }
}

TEST(LoadIpHelper, TheSystemsOwnFromTheSystemDirectory) {
    const win32::IpHelper ip_helper = win32::load_ip_helper();
    ASSERT_TRUE(ip_helper.dll);
    EXPECT_NE(ip_helper.get_adapters_addresses, nullptr);
    EXPECT_NE(ip_helper.convert_interface_luid_to_index, nullptr);
    EXPECT_NE(ip_helper.get_if_entry2, nullptr);
    EXPECT_NE(ip_helper.get_unicast_ip_address_table, nullptr);
    EXPECT_NE(ip_helper.free_mib_table, nullptr);

    wchar_t system[MAX_PATH] = {};
    // The returned length excludes the terminator, so the string below is built from exactly that
    // many characters.
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    wchar_t module[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(ip_helper.dll.get(), module, MAX_PATH), 0u);
    // The comparison ignores case, as Windows paths do. A copy loaded from anywhere else, such as
    // beside the exe, would not match this path.
    EXPECT_EQ(_wcsicmp(module, (std::wstring(system, length) + L"\\iphlpapi.dll").c_str()), 0)
        << win32::narrow_lossy(module);

    // The listing works through it.
    NamedIpHelperPlatform platform({});
    // Default names through the whole tool: the real listing finishes with success and writes no
    // error.
    EXPECT_EQ(run_tool(platform, {}), exit_success);
    EXPECT_THAT(platform.entries_with_prefix("stderr "), IsEmpty());
}

}  // namespace
}  // namespace ssip
