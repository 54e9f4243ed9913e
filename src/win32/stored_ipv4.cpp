#include "win32/stored_ipv4.hpp"

#include <vector>

#include "failure.hpp"
#include "win32/error.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

// Sole owner of one open registry key.
class OpenKey {
  public:
    explicit OpenKey(HKEY key) : key_(key) {}
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey() { RegCloseKey(key_); }
    HKEY get() const { return key_; }

  private:
    HKEY key_;
};

[[noreturn]] void fail_reading(const std::wstring& path, const wchar_t* value, LSTATUS status) {
    throw Failure("cannot read the stored configuration \"" + narrow_lossy(path) + "\\" +
                  narrow_lossy(value) + "\": " + describe_error(static_cast<DWORD>(status)));
}

std::optional<DWORD> dword_value(HKEY key, const std::wstring& path, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        return std::nullopt;
    }
    if (status != ERROR_SUCCESS) {
        fail_reading(path, name, status);
    }
    return value;
}

// The strings of a REG_MULTI_SZ value, up to its first empty one.
std::optional<std::vector<std::string>> multi_string_value(HKEY key, const std::wstring& path,
                                                           const wchar_t* name) {
    std::vector<wchar_t> buffer(64);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        const LSTATUS status =
            RegGetValueW(key, nullptr, name, RRF_RT_REG_MULTI_SZ, nullptr, buffer.data(), &size);
        if (status == ERROR_FILE_NOT_FOUND) {
            return std::nullopt;
        }
        if (status == ERROR_MORE_DATA) {
            // The value may grow between the calls: room for what it needs
            // now, and its terminators.
            buffer.resize(size / sizeof(wchar_t) + 2);
            continue;
        }
        if (status != ERROR_SUCCESS) {
            fail_reading(path, name, status);
        }
        const std::size_t length = size / sizeof(wchar_t);
        std::vector<std::string> strings;
        std::size_t at = 0;
        while (at < length && buffer[at] != L'\0') {
            std::size_t end = at;
            while (end < length && buffer[end] != L'\0') {
                ++end;
            }
            strings.push_back(narrow_lossy(std::wstring_view(buffer.data() + at, end - at)));
            at = end + 1;
        }
        return strings;
    }
}

}  // namespace

std::wstring interface_key_path(std::string_view adapter_name) {
    return L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" +
           widen(adapter_name);
}

std::optional<StoredIpv4> read_stored_ipv4(HKEY root, const std::wstring& path) {
    HKEY opened = nullptr;
    const LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &opened);
    if (status == ERROR_FILE_NOT_FOUND) {
        return std::nullopt;
    }
    if (status != ERROR_SUCCESS) {
        fail_reading(path, L"", status);
    }
    const OpenKey key(opened);
    const std::optional<DWORD> dhcp = dword_value(key.get(), path, L"EnableDHCP");
    std::optional<std::vector<std::string>> addresses =
        multi_string_value(key.get(), path, L"IPAddress");
    std::optional<std::vector<std::string>> masks =
        multi_string_value(key.get(), path, L"SubnetMask");
    if (!dhcp || !addresses || !masks) {
        return std::nullopt;
    }
    return StoredIpv4{*dhcp != 0, std::move(*addresses), std::move(*masks)};
}

std::optional<StoredIpv4> stored_ipv4_of(std::string_view adapter_name) {
    return read_stored_ipv4(HKEY_LOCAL_MACHINE, interface_key_path(adapter_name));
}

}  // namespace ssip::win32
