/*
 * Reads the IPv4 settings the registry keeps for one network adapter under the Tcpip interfaces
 * key: whether DHCP is on, plus the addresses and masks. read_stored_ipv4() opens the key through
 * a replaceable opener and reads each value raw with raw_value(). It checks each value's type and
 * size with as_netsh_writes() and decodes those that pass. Values of an unexpected shape are
 * listed in `unexpected` instead of failing the read. A missing key or value gives nullopt, and
 * any other registry error throws Failure.
 */
#include "win32/stored_ipv4.hpp"

#include <cstring>
#include <vector>

#include "failure.hpp"
#include "text.hpp"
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
    // Closing in the destructor keeps the key from leaking when a read below throws.
    ~OpenKey() { RegCloseKey(key_); }
    HKEY get() const { return key_; }

  private:
    HKEY key_;
};

// With the empty value name passed when the key itself cannot be opened, the message ends the path
// with a bare backslash.
[[noreturn]] void fail_reading(const std::wstring& path, const wchar_t* value, LSTATUS status) {
    throw Failure("cannot read the stored configuration \"" + narrow_lossy(path) + "\\" +
                  narrow_lossy(value) + "\": " + describe_error(static_cast<DWORD>(status)));
}

// A value as the registry holds it: its type and its bytes.
struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// The value `name` whatever its type; nullopt when there is none.
std::optional<RawValue> raw_value(HKEY key, const std::wstring& path, const wchar_t* name) {
    RawValue value;
    // 128 bytes is a first guess. A larger value takes another round at the size the registry
    // reports.
    value.bytes.resize(128);
    for (;;) {
        // size goes in as the buffer's capacity and comes back as the bytes written or, on
        // ERROR_MORE_DATA, the bytes needed.
        DWORD size = static_cast<DWORD>(value.bytes.size());
        const LSTATUS status =
            RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size);
        if (status == ERROR_FILE_NOT_FOUND) {
            return std::nullopt;
        }
        if (status == ERROR_MORE_DATA) {
            // The value may grow between the calls: room for what it needs now.
            value.bytes.resize(size);
            continue;
        }
        if (status != ERROR_SUCCESS) {
            fail_reading(path, name, status);
        }
        // Trims the buffer to the bytes returned: a REG_DWORD leaves 4 of the 128.
        value.bytes.resize(size);
        return value;
    }
}

std::string type_name(DWORD type) {
    switch (type) {
        case REG_NONE:
            return "REG_NONE";
        case REG_SZ:
            return "REG_SZ";
        case REG_EXPAND_SZ:
            return "REG_EXPAND_SZ";
        case REG_BINARY:
            return "REG_BINARY";
        case REG_DWORD:
            return "REG_DWORD";
        case REG_DWORD_BIG_ENDIAN:
            return "REG_DWORD_BIG_ENDIAN";
        case REG_LINK:
            return "REG_LINK";
        case REG_MULTI_SZ:
            return "REG_MULTI_SZ";
        case REG_QWORD:
            return "REG_QWORD";
        default:
            // A type without a name appears as its number: 12 gives "12".
            return decimal(type);
    }
}

// Whether `value` is of `type` and of a size that type can have; if not,
// the value's name and what it is instead go to `unexpected`.
bool as_netsh_writes(const RawValue& value, const wchar_t* name, DWORD type, bool size_fits,
                     std::vector<std::string>& unexpected) {
    if (value.type != type) {
        unexpected.push_back(joined({narrow_lossy(name), " of type ", type_name(value.type)}));
        return false;
    }
    if (!size_fits) {
        unexpected.push_back(
            joined({narrow_lossy(name), " of ", decimal(value.bytes.size()), " bytes"}));
        return false;
    }
    return true;
}

// The strings of REG_MULTI_SZ bytes, up to the first empty one or the end.
std::vector<std::string> strings_of(const std::vector<BYTE>& bytes) {
    // The division drops an odd trailing byte, so only whole wchar_t units are copied.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    std::vector<std::string> strings;
    std::size_t at = 0;
    while (at < text.size() && text[at] != L'\0') {
        std::size_t end = text.find(L'\0', at);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        strings.push_back(narrow_lossy(std::wstring_view(text).substr(at, end - at)));
        // When end is the text's size, at steps one past it, and the loop test stops there.
        at = end + 1;
    }
    return strings;
}

}  // namespace

// The adapter name is appended unchanged as the subkey's name.
std::wstring interface_key_path(std::string_view adapter_name) {
    return L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" +
           widen(adapter_name);
}

LSTATUS open_registry_key(HKEY root, const wchar_t* path, REGSAM access, HKEY* opened) {
    return RegOpenKeyExW(root, path, 0, access, opened);
}

std::optional<StoredIpv4> read_stored_ipv4(HKEY root, const std::wstring& path,
                                           const KeyOpener& open) {
    HKEY opened = nullptr;
    // Opened read-only through `open`, so the way the key is opened can be replaced.
    const LSTATUS status = open(root, path.c_str(), KEY_READ, &opened);
    // No key means no stored settings for this adapter: nullopt rather than a failure.
    if (status == ERROR_FILE_NOT_FOUND) {
        return std::nullopt;
    }
    if (status != ERROR_SUCCESS) {
        fail_reading(path, L"", status);
    }
    const OpenKey key(opened);
    const std::optional<RawValue> dhcp = raw_value(key.get(), path, L"EnableDHCP");
    const std::optional<RawValue> addresses = raw_value(key.get(), path, L"IPAddress");
    const std::optional<RawValue> masks = raw_value(key.get(), path, L"SubnetMask");
    // All three values must be present, or the adapter counts as having no stored settings.
    if (!dhcp || !addresses || !masks) {
        return std::nullopt;
    }
    StoredIpv4 stored;
    // A value that fails its check leaves its field unset and adds a line to unexpected, so one
    // odd value does not hide the other two.
    if (as_netsh_writes(*dhcp, L"EnableDHCP", REG_DWORD, dhcp->bytes.size() == sizeof(DWORD),
                        stored.unexpected)) {
        DWORD value = 0;
        // The size check guarantees exactly four bytes here. Any nonzero value means DHCP is on.
        std::memcpy(&value, dhcp->bytes.data(), sizeof value);
        stored.dhcp = value != 0;
    }
    if (as_netsh_writes(*addresses, L"IPAddress", REG_MULTI_SZ,
                        addresses->bytes.size() % sizeof(wchar_t) == 0, stored.unexpected)) {
        stored.addresses = strings_of(addresses->bytes);
    }
    if (as_netsh_writes(*masks, L"SubnetMask", REG_MULTI_SZ,
                        masks->bytes.size() % sizeof(wchar_t) == 0, stored.unexpected)) {
        stored.masks = strings_of(masks->bytes);
    }
    return stored;
}

std::optional<StoredIpv4> stored_ipv4_of(std::string_view adapter_name) {
    // Always the local machine's current control set.
    return read_stored_ipv4(HKEY_LOCAL_MACHINE, interface_key_path(adapter_name));
}

}  // namespace ssip::win32
