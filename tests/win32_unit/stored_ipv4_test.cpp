// The stored configuration as the registry holds it: real keys, made under
// HKEY_CURRENT_USER in the tests' Wine prefix in every shape a key can
// have, read by the same code that reads the adapters' keys under HKLM.
#include "win32/stored_ipv4.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure.hpp"

namespace ssip {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::wstring root = L"Software\\set-static-ip-tests\\stored";

// A REG_MULTI_SZ value of `strings`: each ends with a zero, and one more
// ends the list.
std::wstring multi_string(const std::vector<std::wstring>& strings) {
    std::wstring data;
    for (const std::wstring& text : strings) {
        data += text;
        data += L'\0';
    }
    data += L'\0';
    return data;
}

// The key `name` under the tests' root, made afresh, removed at the end.
class TestKey {
  public:
    explicit TestKey(const std::wstring& name) : path_(root + L"\\" + name) {
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    ~TestKey() {
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    void dword(const wchar_t* name, DWORD value) {
        EXPECT_EQ(RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value),
                  ERROR_SUCCESS);
    }
    void strings(const wchar_t* name, const std::vector<std::wstring>& values) {
        const std::wstring data = multi_string(values);
        EXPECT_EQ(
            RegSetValueExW(key_, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size() * sizeof(wchar_t))),
            ERROR_SUCCESS);
    }
    void text(const wchar_t* name, const std::wstring& value) {
        EXPECT_EQ(
            RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
    }
    std::optional<StoredIpv4> read() const {
        return win32::read_stored_ipv4(HKEY_CURRENT_USER, path_);
    }

  private:
    std::wstring path_;
    HKEY key_ = nullptr;
};

// The key as netsh leaves it after a static change: EnableDHCP 0 and the
// two lists.
void as_netsh_sets(TestKey& key, std::vector<std::wstring> addresses,
                   std::vector<std::wstring> masks) {
    key.dword(L"EnableDHCP", 0);
    key.strings(L"IPAddress", addresses);
    key.strings(L"SubnetMask", masks);
}

TEST(StoredIpv4, StaticWithOneAddress) {
    TestKey key(L"static");
    as_netsh_sets(key, {L"192.168.55.100"}, {L"255.255.255.0"});
    const std::optional<StoredIpv4> stored = key.read();
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->dhcp);
    EXPECT_THAT(stored->addresses, ElementsAre("192.168.55.100"));
    EXPECT_THAT(stored->masks, ElementsAre("255.255.255.0"));
}

TEST(StoredIpv4, TwoAddressesInTheirOrder) {
    TestKey key(L"two");
    as_netsh_sets(key, {L"10.1.2.3", L"192.168.55.100"}, {L"255.0.0.0", L"255.255.255.0"});
    const std::optional<StoredIpv4> stored = key.read();
    ASSERT_TRUE(stored);
    EXPECT_THAT(stored->addresses, ElementsAre("10.1.2.3", "192.168.55.100"));
    EXPECT_THAT(stored->masks, ElementsAre("255.0.0.0", "255.255.255.0"));
}

TEST(StoredIpv4, AnEmptyMultiStringIsAListOfNone) {
    TestKey key(L"empty");
    as_netsh_sets(key, {}, {});
    const std::optional<StoredIpv4> stored = key.read();
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->dhcp);
    EXPECT_THAT(stored->addresses, IsEmpty());
    EXPECT_THAT(stored->masks, IsEmpty());
}

TEST(StoredIpv4, DhcpKeepsWhateverAddressIsBesideIt) {
    TestKey key(L"dhcp");
    key.dword(L"EnableDHCP", 1);
    key.strings(L"IPAddress", {L"192.168.55.100"});
    key.strings(L"SubnetMask", {L"255.255.255.0"});
    const std::optional<StoredIpv4> stored = key.read();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->dhcp);
    EXPECT_THAT(stored->addresses, ElementsAre("192.168.55.100"));
}

// A value longer than the first buffer is read whole.
TEST(StoredIpv4, ALongListIsReadWhole) {
    TestKey key(L"long");
    std::vector<std::wstring> addresses;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        addresses.push_back(L"10.0.0." + std::to_wstring(i));
        expected.push_back("10.0.0." + std::to_string(i));
    }
    as_netsh_sets(key, addresses, {L"255.0.0.0"});
    const std::optional<StoredIpv4> stored = key.read();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->addresses, expected);
}

TEST(StoredIpv4, NoKeyOrAMissingValueIsNoStoredConfiguration) {
    EXPECT_FALSE(win32::read_stored_ipv4(HKEY_CURRENT_USER, root + L"\\no-such-key"));
    for (const wchar_t* missing : {L"EnableDHCP", L"IPAddress", L"SubnetMask"}) {
        TestKey key(L"missing");
        as_netsh_sets(key, {L"192.168.55.100"}, {L"255.255.255.0"});
        RegDeleteKeyValueW(HKEY_CURRENT_USER, (root + L"\\missing").c_str(), missing);
        EXPECT_FALSE(key.read());
    }
}

// A value of another type is not taken for the one netsh writes: the
// system's answer is named, and nothing is judged from it.
TEST(StoredIpv4, AValueOfAnotherTypeFailsNamingTheKey) {
    TestKey key(L"wrong-type");
    as_netsh_sets(key, {L"192.168.55.100"}, {L"255.255.255.0"});
    key.text(L"IPAddress", L"192.168.55.100");
    try {
        key.read();
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.what(),
                    ::testing::HasSubstr("cannot read the stored configuration \"Software\\"
                                         "set-static-ip-tests\\stored\\wrong-type\\IPAddress\": "));
    }
}

TEST(StoredIpv4, TheAdaptersKeyUnderTcpip) {
    EXPECT_EQ(win32::interface_key_path("{0A1B2C3D-0000-1111-2222-333344445555}"),
              L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\"
              L"{0A1B2C3D-0000-1111-2222-333344445555}");
}

}  // namespace
}  // namespace ssip
