/*
 * Converts between UTF-16 and UTF-8 and prepares outside text for one line of the log or a
 * diagnostic. Every walk over UTF-8 here goes through decode_utf8(), which turns each malformed
 * byte into U+FFFD and moves one byte on. Every code point is written through append_utf8(). So a
 * stray byte counts and shows as one replacement character everywhere.
 */
#include "text.hpp"

#include <utility>

namespace ssip {

namespace {

// Writes the shortest form, one to four bytes; every caller here passes a value up to U+10FFFF
// that is not a surrogate.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Appends `text` as UTF-8; an unpaired surrogate ends the conversion with
// false, or becomes U+FFFD when `lossy`.
bool append_utf16(std::string& out, std::u16string_view text, bool lossy) {
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            // Combines the pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and the
            // extra ++i skips the low unit.
            const char32_t cp = 0x10000 + ((char32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            append_utf8(out, cp);
            ++i;
        } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
            if (!lossy) {
                return false;
            }
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, c);
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> utf16_to_utf8(std::u16string_view text) {
    std::string out;
    if (!append_utf16(out, text, false)) {
        return std::nullopt;
    }
    return out;
}

std::string utf16_to_utf8_lossy(std::u16string_view text) {
    std::string out;
    append_utf16(out, text, true);
    return out;
}

namespace {

// The code point at `i` in UTF-8 `text`, moving `i` past it: U+FFFD, and one
// byte on, for a malformed sequence.
char32_t decode_utf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        length = 1, cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    }
    // A continuation byte or a lead of 0xF8 and above leaves length 0, and a sequence running past
    // the end fails here; both become U+FFFD.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = is_continuation(next);
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values beyond U+10FFFF and encoded surrogates: C0 80 decodes to 0,
    // below min 0x80, so only C0 is consumed and 80 becomes a second U+FFFD.
    valid = valid && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!valid) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = decode_utf8(text, i);
        // Splits back into a pair: U+1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D and 0xDC00
        // + 0x200.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::vector<std::string_view> utf8_pieces(std::string_view text, std::size_t max_bytes) {
    std::vector<std::string_view> pieces;
    while (text.size() > max_bytes) {
        // text[cut] is the next piece's first byte: with max_bytes 4 and "a" then F0 9F 98 80,
        // bytes 4, 3 and 2 are continuations, so cut ends at 1 and the piece is "a".
        std::size_t cut = max_bytes;
        // Step back over continuation bytes so the cut falls before a lead
        // byte. At most three steps for valid UTF-8; a run of stray
        // continuation bytes is cut anywhere rather than looping forever.
        for (int step = 0; step < 3 && cut > 0 && is_continuation(text[cut]); ++step) {
            --cut;
        }
        // Without a lead byte in reach the cut stays at max_bytes, so every piece is non-empty and
        // each pass shortens text.
        if (cut == 0 || is_continuation(text[cut])) {
            cut = max_bytes;
        }
        pieces.push_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    if (!text.empty()) {
        pieces.push_back(text);
    }
    return pieces;
}

std::string decimal(std::uint64_t value) {
    return std::to_string(value);
}

std::string joined(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        size += part.size();
    }
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

bool equal_in_any_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only ASCII A to Z are folded, so "--LOG" matches "--log"; any other byte must match
        // exactly, and an upper-case letter in `lower` never matches.
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i]) {
            return false;
        }
    }
    return true;
}

char32_t first_code_point(std::string_view text) {
    std::size_t at = 0;
    return text.empty() ? 0 : decode_utf8(text, at);
}

std::string code_point_name(char32_t cp) {
    std::string name = "U+";
    int shift = 28;
    // Drops leading zero digits but stops at bit 12, leaving at least four: 0x202E gives U+202E,
    // 0x1F600 gives U+1F600 and 0x7 gives U+0007.
    while (shift > 12 && (cp >> shift) == 0) {
        shift -= 4;
    }
    for (; shift >= 0; shift -= 4) {
        name += "0123456789ABCDEF"[(cp >> shift) & 0xF];
    }
    return name;
}

std::string capped_text(std::string_view text, std::size_t max_characters) {
    std::size_t characters = 0;
    std::size_t cut = text.size();
    // characters counts code points decoded so far, and cut takes the start of the one past the
    // limit: with max_characters 3, "abcde" gives cut 3, count 5 and "abc… (5 characters)".
    for (std::size_t i = 0; i < text.size(); ++characters) {
        if (characters == max_characters) {
            cut = i;
        }
        decode_utf8(text, i);
    }
    if (characters <= max_characters) {
        return std::string(text);
    }
    return joined({text.substr(0, cut), "\u2026 (", decimal(characters), " characters)"});
}

namespace {

// Unicode 15's format characters (general category Cf), first and last of
// each run, in order: invisible, and some (U+202E RIGHT-TO-LEFT OVERRIDE,
// U+2066 LEFT-TO-RIGHT ISOLATE, ...) turn the text after them around, so
// that a line shows what it does not hold.
constexpr std::pair<char32_t, char32_t> format_characters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool is_control_or_format(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) {
        return true;
    }
    for (const auto& [first, last] : format_characters) {
        // The table is in ascending order, so the first run starting above cp ends the search.
        if (cp < first) {
            return false;
        }
        if (cp <= last) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string shown_text(std::string_view text, Shown shown) {
    const bool ascii_only = shown == Shown::ascii;
    std::string written;
    written.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = decode_utf8(text, i);
        // Malformed bytes are U+FFFD by now, so the output is valid UTF-8; ascii marks that and
        // every non-ASCII letter as <U+...>, one_line keeps them.
        if (ascii_only ? cp < 0x20 || cp > 0x7E : is_control_or_format(cp)) {
            written += '<';
            written += code_point_name(cp);
            written += '>';
        } else {
            append_utf8(written, cp);
        }
    }
    return written;
}

}  // namespace ssip
