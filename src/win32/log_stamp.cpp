#include "win32/log_stamp.hpp"

#include "failure.hpp"
#include "win32/error.hpp"
#include "win32/system_headers.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

UtcTime utc_now() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

std::string computer_name() {
    // The first call answers the size needed, terminator included.
    DWORD size = 0;
    GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
    std::wstring name(size + 1, L'\0');
    size = static_cast<DWORD>(name.size());
    if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) {
        throw Failure("cannot read the computer name: " + describe_error(GetLastError()));
    }
    name.resize(size);
    return narrow_lossy(name);
}

}  // namespace ssip::win32
