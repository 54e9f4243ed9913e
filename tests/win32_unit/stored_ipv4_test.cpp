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
    void raw(const wchar_t* name, DWORD type, const void* data, std::size_t size) {
        EXPECT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data),
                                 static_cast<DWORD>(size)),
                  ERROR_SUCCESS);
    }
    std::optional<StoredIpv4> read() const {
        return win32::read_stored_ipv4(HKEY_CURRENT_USER, path_);
    }
    const std::wstring& path() const { return path_; }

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

// A REG_MULTI_SZ whose writer left out the terminators still holds its
// strings.
TEST(StoredIpv4, AMultiStringWithoutItsTerminators) {
    TestKey key(L"unterminated");
    as_netsh_sets(key, {}, {L"255.255.255.0"});
    const std::wstring bare = L"10.1.2.3";
    key.raw(L"IPAddress", REG_MULTI_SZ, bare.data(), bare.size() * sizeof(wchar_t));
    const std::optional<StoredIpv4> stored = key.read();
    ASSERT_TRUE(stored);
    EXPECT_THAT(stored->addresses, ElementsAre("10.1.2.3"));
    EXPECT_THAT(stored->unexpected, IsEmpty());
}

// A value of another type or size than netsh writes is not taken for one it
// wrote (a REG_BINARY of four zero bytes is not "DHCP off"), nor is it a
// stop: it is named, and the other values are read as usual.
TEST(StoredIpv4, AValueOfAnotherTypeOrSizeIsNamed) {
    const DWORD zero = 0;
    const unsigned long long wide_zero = 0;
    const BYTE zeros[4] = {};
    const std::wstring text_zero = L"0";
    const std::wstring address = L"192.168.55.100";
    const std::wstring odd = multi_string({L"192.168.55.100"});
    const struct {
        const wchar_t* value;
        DWORD type;
        const void* data;
        std::size_t size;
        std::string named;
    } cases[] = {
        {L"EnableDHCP", REG_SZ, text_zero.c_str(), 4, "EnableDHCP of type REG_SZ"},
        {L"EnableDHCP", REG_BINARY, zeros, 4, "EnableDHCP of type REG_BINARY"},
        {L"EnableDHCP", REG_QWORD, &wide_zero, 8, "EnableDHCP of type REG_QWORD"},
        {L"EnableDHCP", REG_DWORD_BIG_ENDIAN, &zero, 4, "EnableDHCP of type REG_DWORD_BIG_ENDIAN"},
        {L"EnableDHCP", REG_DWORD, &wide_zero, 8, "EnableDHCP of 8 bytes"},
        {L"EnableDHCP", REG_DWORD, &zero, 2, "EnableDHCP of 2 bytes"},
        {L"EnableDHCP", 42, &zero, 4, "EnableDHCP of type 42"},
        {L"IPAddress", REG_SZ, address.c_str(), (address.size() + 1) * 2,
         "IPAddress of type REG_SZ"},
        {L"IPAddress", REG_MULTI_SZ, odd.data(), odd.size() * 2 - 1, "IPAddress of 31 bytes"},
        {L"SubnetMask", REG_EXPAND_SZ, address.c_str(), (address.size() + 1) * 2,
         "SubnetMask of type REG_EXPAND_SZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        TestKey key(L"odd");
        as_netsh_sets(key, {L"192.168.55.100"}, {L"255.255.255.0"});
        key.raw(c.value, c.type, c.data, c.size);
        const std::optional<StoredIpv4> stored = key.read();
        ASSERT_TRUE(stored);
        EXPECT_THAT(stored->unexpected, ElementsAre(c.named));
        EXPECT_FALSE(stored->dhcp);
        const std::wstring_view name = c.value;
        if (name != L"IPAddress") {
            EXPECT_THAT(stored->addresses, ElementsAre("192.168.55.100"));
        } else {
            EXPECT_THAT(stored->addresses, IsEmpty());
        }
        if (name != L"SubnetMask") {
            EXPECT_THAT(stored->masks, ElementsAre("255.255.255.0"));
        } else {
            EXPECT_THAT(stored->masks, IsEmpty());
        }
    }
    TestKey key(L"two-odd");
    as_netsh_sets(key, {L"192.168.55.100"}, {L"255.255.255.0"});
    key.text(L"SubnetMask", L"255.255.255.0");
    key.text(L"EnableDHCP", L"0");
    const std::optional<StoredIpv4> stored = key.read();
    ASSERT_TRUE(stored);
    EXPECT_THAT(stored->unexpected,
                ElementsAre("EnableDHCP of type REG_SZ", "SubnetMask of type REG_SZ"));
}

// Hundreds of kilobytes are read whole (what is shown of them is capped
// above the seam).
TEST(StoredIpv4, AValueOfHundredsOfKilobytesIsReadWhole) {
    TestKey key(L"huge");
    const std::vector<std::wstring> many(40000, L"10.0.0.1");
    as_netsh_sets(key, many, {L"255.0.0.0"});
    const std::optional<StoredIpv4> stored = key.read();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->addresses.size(), many.size());
    EXPECT_THAT(stored->unexpected, IsEmpty());
}

// The key is opened for reading and nothing more: a standard user's
// --check and --dry-run may read it, and a request for more would be
// refused them (the registry's own permissions do not bind here, so the
// request is checked where it is made).
TEST(StoredIpv4, TheKeyIsOpenedForReadingAlone) {
    TestKey key(L"access");
    as_netsh_sets(key, {L"192.168.55.100"}, {L"255.255.255.0"});
    std::vector<REGSAM> asked;
    const std::optional<StoredIpv4> stored = win32::read_stored_ipv4(
        HKEY_CURRENT_USER, key.path(),
        [&asked](HKEY root, const wchar_t* path, REGSAM access, HKEY* opened) {
            asked.push_back(access);
            return RegOpenKeyExW(root, path, 0, access, opened);
        });
    ASSERT_TRUE(stored);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0] & ~static_cast<REGSAM>(KEY_READ), 0u) << std::hex << asked[0];
    EXPECT_NE(asked[0] & KEY_QUERY_VALUE, 0u);
}

// Any other answer than "no such key" stops the run, naming the key.
TEST(StoredIpv4, AKeyThatCannotBeOpenedFailsNamingIt) {
    try {
        win32::read_stored_ipv4(
            HKEY_CURRENT_USER, root + L"\\denied",
            [](HKEY, const wchar_t*, REGSAM, HKEY*) -> LSTATUS { return ERROR_ACCESS_DENIED; });
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.what(),
                    ::testing::HasSubstr("cannot read the stored configuration \"Software\\"
                                         "set-static-ip-tests\\stored\\denied\\\": "));
    }
}

TEST(StoredIpv4, TheAdaptersKeyUnderTcpip) {
    EXPECT_EQ(win32::interface_key_path("{0A1B2C3D-0000-1111-2222-333344445555}"),
              L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\"
              L"{0A1B2C3D-0000-1111-2222-333344445555}");
}

}  // namespace
}  // namespace ssip
