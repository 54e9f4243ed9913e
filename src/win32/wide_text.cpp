/*
 * Bridges wchar_t text to the portable UTF-8/UTF-16 conversions: since wchar_t is 16 bits here, as
 * the assert enforces, narrowing reinterprets wide buffers as char16_t views, while widen copies
 * unit by unit.
 */
#include "win32/wide_text.hpp"

#include "text.hpp"

namespace ssip::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

std::wstring widen(std::string_view text) {
    const std::u16string wide = utf8_to_utf16(text);
    return std::wstring(wide.begin(), wide.end());
}

std::optional<std::string> narrow(const wchar_t* text, std::size_t length) {
    return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

std::string narrow_lossy(std::wstring_view text) {
    return utf16_to_utf8_lossy(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace ssip::win32
