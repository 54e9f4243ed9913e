/*
 * Writes UTF-8 text to a standard handle, choosing per call between UTF-16 console output and raw
 * bytes, and maps system errors into a WriteResult. Both writers loop over partial writes until
 * all the text is out. A write that takes nothing counts as a failure, so the loops cannot spin.
 */
#include "win32/std_streams.hpp"

#include "text.hpp"
#include "win32/error.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

// Console pieces are cut at this many bytes of UTF-8.
constexpr std::size_t console_piece_bytes = 4096;

WriteResult write_result_for(DWORD code) {
    // An invalid handle gets its own kind, so the caller can treat an unusable handle apart from a
    // write that failed.
    if (code == ERROR_INVALID_HANDLE) {
        return {WriteResult::Kind::invalid_handle, describe_error(code)};
    }
    return {WriteResult::Kind::failed, describe_error(code)};
}

WriteResult write_console(HANDLE console, std::string_view text) {
    // Each piece is widened on its own, so a single WriteConsoleW call never carries more than
    // 4096 bytes' worth of text.
    for (const std::string_view piece : utf8_pieces(text, console_piece_bytes)) {
        const std::wstring wide = widen(piece);
        std::size_t done = 0;
        while (done < wide.size()) {
            DWORD written = 0;
            if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                               &written, nullptr)) {
                return write_result_for(GetLastError());
            }
            if (written == 0) {
                return {WriteResult::Kind::failed, "the console accepted no text"};
            }
            done += written;
        }
    }
    return {};
}

WriteResult write_bytes(HANDLE file, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
            return write_result_for(GetLastError());
        }
        if (written == 0) {
            return {WriteResult::Kind::failed, "the output accepted no bytes"};
        }
        text.remove_prefix(written);
    }
    return {};
}

}  // namespace

WriteResult write_std_handle(DWORD which, std::string_view text) {
    const HANDLE handle = GetStdHandle(which);
    // A process without this standard handle gets nullptr, reported as no_handle with no error
    // text.
    if (handle == nullptr) {
        return {WriteResult::Kind::no_handle, {}};
    }
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console. A pipe or file fails it and takes the byte path.
    if (GetConsoleMode(handle, &mode)) {
        // A console takes UTF-16; writing the UTF-8 bytes would show
        // non-ASCII text in the console's code page.
        return write_console(handle, text);
    }
    return write_bytes(handle, text);
}

}  // namespace ssip::win32
