#include "win32/child_text.hpp"

#include "text.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

constexpr wchar_t replacement = L'\uFFFD';

// MultiByteToWideChar into `wide` (appended); false when the system refuses.
bool append_decoded(UINT code_page, DWORD flags, std::string_view bytes, std::wstring& wide) {
    if (bytes.empty()) {
        return true;
    }
    const int size = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
    if (needed <= 0) {
        return false;
    }
    const std::size_t start = wide.size();
    wide.resize(start + static_cast<std::size_t>(needed));
    const int written =
        MultiByteToWideChar(code_page, flags, bytes.data(), size, wide.data() + start, needed);
    wide.resize(start + static_cast<std::size_t>(written > 0 ? written : 0));
    return written > 0;
}

// One character at a time (a lead byte and its trail in a double-byte code
// page, one byte otherwise), so that an undecodable byte costs only itself.
void append_each_character(UINT code_page, std::string_view bytes, std::wstring& wide) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const bool lead = i + 1 < bytes.size() &&
                          IsDBCSLeadByteEx(code_page, static_cast<BYTE>(bytes[i])) != FALSE;
        const std::size_t length = lead ? 2 : 1;
        if (append_decoded(code_page, MB_ERR_INVALID_CHARS, bytes.substr(i, length), wide)) {
            i += length;
        } else {
            wide += replacement;
            ++i;
        }
    }
}

}  // namespace

UINT child_text_code_page() {
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : CP_OEMCP;
}

std::string decode_code_page(UINT code_page, std::string_view bytes) {
    if (code_page == CP_UTF8) {
        // The tool's own decoder replaces each stray byte by U+FFFD.
        return utf16_to_utf8_lossy(utf8_to_utf16(bytes));
    }
    std::wstring wide;
    if (!append_decoded(code_page, MB_ERR_INVALID_CHARS, bytes, wide)) {
        wide.clear();
        if (GetLastError() == ERROR_INVALID_FLAGS) {
            // Code pages such as ISO-2022 take no flags; the system then
            // puts its own replacement character for what does not decode.
            if (!append_decoded(code_page, 0, bytes, wide)) {
                wide.assign(bytes.size(), replacement);
            }
        } else {
            append_each_character(code_page, bytes, wide);
        }
    }
    return narrow_lossy(wide);
}

}  // namespace ssip::win32
