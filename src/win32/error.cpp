/*
 * Turns a Win32 error code into the system's message with its number appended, and throws that
 * text as a launch failure.
 */
#include "win32/error.hpp"

#include "failure.hpp"
#include "netsh_command.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

// The one place FormatMessageW is used.
std::string describe_error(DWORD code) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text;
    if (length != 0 && message != nullptr) {
        // A message that cannot be narrowed leaves the text empty, so it reads "Unknown error".
        text = narrow(message, length).value_or("");
    }
    LocalFree(message);
    // Trailing line breaks and spaces are dropped so that the number in parentheses follows the
    // words directly.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = "Unknown error";
    }
    return text + " (Win32 error " + std::to_string(code) + ")";
}

void fail_launch(DWORD code) {
    throw Failure(std::string(launch_failure_prefix) + describe_error(code));
}

}  // namespace ssip::win32
