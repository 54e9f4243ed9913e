// Text at the Windows boundary: the system speaks UTF-16 (wchar_t), the tool
// UTF-8. These wrap the portable conversions for wchar_t.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ssip::win32 {

std::wstring widen(std::string_view text);

// nullopt when `text` is not valid UTF-16 (an unpaired surrogate).
std::optional<std::string> narrow(const wchar_t* text, std::size_t length);

// The same, with an unpaired surrogate shown as U+FFFD.
std::string narrow_lossy(std::wstring_view text);

}  // namespace ssip::win32
