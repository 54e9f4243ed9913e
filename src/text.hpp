// UTF-8 is the only encoding inside the tool. These conversions are used at
// the Windows boundary, where the system speaks UTF-16; the shown forms are
// for text the tool did not write itself (arguments, adapter names, netsh's
// words) on a line of a diagnostic or of the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ssip {

// Converts UTF-16 to UTF-8 without loss. nullopt for an unpaired surrogate,
// which has no UTF-8 form.
std::optional<std::string> utf16_to_utf8(std::u16string_view text);

// The same, with each unpaired surrogate written as U+FFFD: for text that
// must be shown whatever it holds.
std::string utf16_to_utf8_lossy(std::u16string_view text);

// Converts UTF-8 to UTF-16. The input is produced by the tool itself from
// valid UTF-16 or from literals, so a malformed sequence is replaced by
// U+FFFD rather than treated as an error.
std::u16string utf8_to_utf16(std::string_view text);

// Splits UTF-8 text into pieces of at most max_bytes bytes, never cutting a
// multi-byte character in two (max_bytes must be at least 4).
std::vector<std::string_view> utf8_pieces(std::string_view text, std::size_t max_bytes);

// `value` in decimal: std::to_string's text, from one function rather than
// an inline copy at every use.
std::string decimal(std::uint64_t value);

// The parts one after the other: one allocation, and a message made of
// several pieces stays one call.
std::string joined(std::initializer_list<std::string_view> parts);

// True when `text` is `lower` (lower-case ASCII) with its letters in any
// case, as Windows reads switches and device names.
bool equal_in_any_case(std::string_view text, std::string_view lower);

// The first code point of UTF-8 text; U+FFFD for a malformed sequence, 0
// for empty text.
char32_t first_code_point(std::string_view text);

// "U+2013": a code point as Unicode writes it, four hexadecimal digits at least.
std::string code_point_name(char32_t cp);

// `text` whole when it has at most `max_characters` characters (code
// points; a byte that does not decode counts as one); otherwise its first
// max_characters, then "… (<n> characters)" with how many it has in all:
// for text from outside that may be of any length, on one line.
std::string capped_text(std::string_view text, std::size_t max_characters);

// Which characters shown_text() writes as <U+XXXX>.
enum class Shown {
    ascii,     // all but printable ASCII: safe on any console, unambiguous about what was typed
    one_line,  // control characters (C0, DEL, C1, the line and paragraph separators) and
               // format characters (Unicode's Cf: bidirectional controls, zero widths, ...):
               // one line of UTF-8 that shows what it holds, whatever the text held
};

std::string shown_text(std::string_view text, Shown shown);

inline std::string ascii_text(std::string_view text) {
    return shown_text(text, Shown::ascii);
}

inline std::string one_line_text(std::string_view text) {
    return shown_text(text, Shown::one_line);
}

}  // namespace ssip
