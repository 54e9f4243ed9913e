#include "win32/log_stamp.hpp"

#include "failure.hpp"
#include "win32/error.hpp"
#include "win32/system_headers.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

std::string computer_name() {
    // A DNS host name is one label of at most 63 characters; the buffer
    // holds more than that, with its terminator.
    wchar_t name[128];
    DWORD size = sizeof name / sizeof name[0];
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) {
        throw Failure("cannot read the computer name: " + describe_error(GetLastError()));
    }
    return narrow_lossy(std::wstring_view(name, size));
}

}  // namespace ssip::win32
