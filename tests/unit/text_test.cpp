/*
 * Tests the text helpers: conversion between UTF-16 and UTF-8, splitting UTF-8 into bounded
 * pieces, and rendering outside text for a screen or a record. utf16_to_utf8 gives no value when
 * it meets an unpaired surrogate, while utf16_to_utf8_lossy and utf8_to_utf16 put U+FFFD in place
 * of what does not decode. In the cases shown, ascii_text writes everything outside printable
 * ASCII as <U+XXXX>, while one_line_text keeps printable non-ASCII and writes only control,
 * line-separator and format characters that way. capped_text cuts at a count of characters and
 * adds the whole count, and code_point_name builds the U+ names both renderers use.
 */
#include "text.hpp"

#include <gtest/gtest.h>

namespace ssip {
namespace {

// A pair that must map onto each other exactly in both directions, so only well-formed text
// belongs in this table.
struct Utf16Case {
    std::u16string wide;
    std::string utf8;
};

class Utf16RoundTrip : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16RoundTrip, ConvertsBothWaysWithoutLoss) {
    const Utf16Case& c = GetParam();
    // EXPECT_EQ compares the optional result with a plain string, which holds only when it carries
    // exactly that value.
    EXPECT_EQ(utf16_to_utf8(c.wide), c.utf8);
    EXPECT_EQ(utf8_to_utf16(c.utf8), c.wide);
}

// The last case covers each UTF-8 width boundary: 0x7F is the last one-byte code point, 0x80 and
// 0x7FF the first and last two-byte ones, 0x800 the first three-byte one and 0xFFFF the last
// before a surrogate pair is needed.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16RoundTrip,
    ::testing::Values(Utf16Case{u"", ""}, Utf16Case{u"Ethernet 2", "Ethernet 2"},
                      Utf16Case{u"\u00e9", "\xc3\xa9"},                        // two bytes
                      Utf16Case{u"\u7f51\u5361", "\xe7\xbd\x91\xe5\x8d\xa1"},  // three bytes
                      Utf16Case{u"\U0001F310", "\xf0\x9f\x8c\x90"},            // surrogate pair
                      Utf16Case{u"\u007f\u0080\u07ff\u0800\uffff",
                                "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"}));

// Four ways a surrogate goes unpaired: a high one followed by a letter, a low one alone, a high
// one ending the text, and a low one placed before a high one.
TEST(Utf16ToUtf8, RejectsUnpairedSurrogates) {
    const std::u16string lone_high = {u'a', char16_t(0xD800), u'b'};
    const std::u16string lone_low = {char16_t(0xDC00)};
    const std::u16string high_at_end = {u'a', char16_t(0xDBFF)};
    const std::u16string reversed = {char16_t(0xDC00), char16_t(0xD800)};
    for (const auto& text : {lone_high, lone_low, high_at_end, reversed}) {
        EXPECT_FALSE(utf16_to_utf8(text).has_value());
    }
}

TEST(Utf16ToUtf8Lossy, ShowsUnpairedSurrogatesAsReplacementCharacters) {
    // a, lone high, b, lone low, a pair (U+1F310), high at the end.
    const std::u16string text =
        u"a\xD800"
        u"b\xDC00\xD83C\xDF10\xDBFF";
    // Each unpaired unit becomes one U+FFFD, while the valid pair sitting between them still joins
    // into a single character.
    EXPECT_EQ(utf16_to_utf8_lossy(text), "a\uFFFDb\uFFFD\U0001F310\uFFFD");
    EXPECT_EQ(utf16_to_utf8_lossy(u"Ethernet 2"), "Ethernet 2");
}

// One U+FFFD per offending byte in the overlong and encoded-surrogate cases (two and three), but
// only one for a lead byte whose continuation is missing.
TEST(Utf8ToUtf16, ReplacesMalformedBytes) {
    EXPECT_EQ(utf8_to_utf16("a\xff"
                            "b"),
              u"a\uFFFDb");
    EXPECT_EQ(utf8_to_utf16("\xc3"), u"\uFFFD");                      // truncated
    EXPECT_EQ(utf8_to_utf16("\xc0\xaf"), u"\uFFFD\uFFFD");            // overlong
    EXPECT_EQ(utf8_to_utf16("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
}

TEST(Utf8Pieces, NeverCutsACharacter) {
    // Characters of every width straddling the cut at 8 bytes.
    for (const std::string tail : {"\xc3\xa9", "\xe7\xbd\x91", "\xf0\x9f\x8c\x90"}) {
        // Leads of 0 to 7 slide the first multibyte character across the 8-byte limit; with lead 7
        // and a four-byte tail, the first piece must stop at the 7 letters rather than cut the
        // character.
        for (std::size_t lead = 0; lead < 8; ++lead) {
            const std::string text = std::string(lead, 'a') + tail + tail + "z";
            const auto pieces = utf8_pieces(text, 8);
            std::string joined;
            for (const auto piece : pieces) {
                EXPECT_LE(piece.size(), 8u);
                EXPECT_FALSE(piece.empty());
                // A piece never starts with a continuation byte.
                EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80) << text;
                joined += piece;
            }
            EXPECT_EQ(joined, text);
        }
    }
}

TEST(Utf8Pieces, SplitsAtExactlyTheLimitForAscii) {
    // 8193 ASCII bytes give 4096, 4096 and 1, so a piece fills the limit exactly; empty input
    // gives no pieces at all, not one empty piece.
    const std::string text(4096 * 2 + 1, 'x');
    const auto pieces = utf8_pieces(text, 4096);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 4096u);
    EXPECT_EQ(pieces[1].size(), 4096u);
    EXPECT_EQ(pieces[2].size(), 1u);
    EXPECT_TRUE(utf8_pieces("", 4096).empty());
}

TEST(Utf8Pieces, StrayContinuationBytesStillMakeProgress) {
    // Twenty continuation bytes with no lead offer no character boundary, yet the split still ends
    // in three pieces, the first a full 8 bytes, so the splitter cuts at the limit instead of
    // stalling.
    const std::string text(20, '\x80');
    const auto pieces = utf8_pieces(text, 8);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 8u);
}

// ---- Text from outside, shown on one line ---------------------------------------

struct ShownCase {
    // Text as it comes from outside, possibly not valid UTF-8.
    std::string text;
    std::string ascii;     // ascii_text()
    std::string one_line;  // one_line_text()
};

class ShownText : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownText, WritesWhatCouldHarmALineAsItsNumber) {
    const ShownCase& c = GetParam();
    // The same input goes through both renderers; they part only on printable non-ASCII such as ü,
    // the en dash, the no-break space and U+1F310, which one_line_text keeps.
    EXPECT_EQ(ascii_text(c.text), c.ascii);
    EXPECT_EQ(one_line_text(c.text), c.one_line);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShownText,
    ::testing::Values(ShownCase{"", "", ""},
                      ShownCase{"--dry-run /? ~\\\"", "--dry-run /? ~\\\"", "--dry-run /? ~\\\""},
                      ShownCase{"a\tb\r\n\x7f", "a<U+0009>b<U+000D><U+000A><U+007F>",
                                "a<U+0009>b<U+000D><U+000A><U+007F>"},
                      ShownCase{std::string("\0x", 2), "<U+0000>x", "<U+0000>x"},
                      ShownCase{"\x1b[2J", "<U+001B>[2J", "<U+001B>[2J"},
                      ShownCase{"B\u00fcro\u2013LAN", "B<U+00FC>ro<U+2013>LAN",
                                "B\u00fcro\u2013LAN"},
                      ShownCase{"\u0085\u2028\u2029\u00a0", "<U+0085><U+2028><U+2029><U+00A0>",
                                "<U+0085><U+2028><U+2029>\u00a0"},
                      ShownCase{"\U0001F310", "<U+1F310>", "\U0001F310"},
                      // Format characters (Cf), the first and the last of each of
                      // Unicode 15's runs of them: the bidirectional overrides and
                      // isolates would turn a line around, the zero widths hide
                      // what it holds.
                      ShownCase{"ab\u202Ec", "ab<U+202E>c", "ab<U+202E>c"},
                      ShownCase{"\u00AD\u0600\u0605\u061C\u06DD\u070F\u0890\u0891",
                                "<U+00AD><U+0600><U+0605><U+061C><U+06DD><U+070F><U+0890><U+0891>",
                                "<U+00AD><U+0600><U+0605><U+061C><U+06DD><U+070F><U+0890><U+0891>"},
                      ShownCase{"\u08E2\u180E\u200B\u200C\u200D\u200E\u200F",
                                "<U+08E2><U+180E><U+200B><U+200C><U+200D><U+200E><U+200F>",
                                "<U+08E2><U+180E><U+200B><U+200C><U+200D><U+200E><U+200F>"},
                      ShownCase{"\u202A\u202B\u202C\u202D\u202E\u2060\u2064",
                                "<U+202A><U+202B><U+202C><U+202D><U+202E><U+2060><U+2064>",
                                "<U+202A><U+202B><U+202C><U+202D><U+202E><U+2060><U+2064>"},
                      ShownCase{"\u2066\u2067\u2068\u2069\u206F\uFEFF\uFFF9\uFFFB",
                                "<U+2066><U+2067><U+2068><U+2069><U+206F><U+FEFF><U+FFF9><U+FFFB>",
                                "<U+2066><U+2067><U+2068><U+2069><U+206F><U+FEFF><U+FFF9><U+FFFB>"},
                      ShownCase{"\U000110BD\U000110CD\U00013430\U0001343F\U0001BCA0\U0001BCA3",
                                "<U+110BD><U+110CD><U+13430><U+1343F><U+1BCA0><U+1BCA3>",
                                "<U+110BD><U+110CD><U+13430><U+1343F><U+1BCA0><U+1BCA3>"},
                      ShownCase{"\U0001D173\U0001D17A\U000E0001\U000E0020\U000E007F",
                                "<U+1D173><U+1D17A><U+E0001><U+E0020><U+E007F>",
                                "<U+1D173><U+1D17A><U+E0001><U+E0020><U+E007F>"},
                      // Their neighbours, which are no format characters, as they are.
                      ShownCase{"\u00AC\u00AE\u0606\u200A\u2010\u2065\u2070\uFEFE\uFFFC",
                                "<U+00AC><U+00AE><U+0606><U+200A><U+2010><U+2065><U+2070><U+FEFE>"
                                "<U+FFFC>",
                                "\u00AC\u00AE\u0606\u200A\u2010\u2065\u2070\uFEFE\uFFFC"},
                      ShownCase{"\U0001342F\U00013440\U0001D172\U0001D17B\U000E0002\U000E0080",
                                "<U+1342F><U+13440><U+1D172><U+1D17B><U+E0002><U+E0080>",
                                "\U0001342F\U00013440\U0001D172\U0001D17B\U000E0002\U000E0080"},
                      // Bytes that are not UTF-8 are U+FFFD each.
                      ShownCase{"a\xff\xc3", "a<U+FFFD><U+FFFD>", "a\uFFFD\uFFFD"}));

// Whole up to the cap; past it cut after the cap's character, never inside
// one, with how many there are in all.
TEST(CappedText, CutsAfterTheCapAndSaysTheWholeLength) {
    // The cap counts characters, not bytes: "éééé" with cap 2 keeps two characters (four bytes);
    // text at exactly the cap, like "abc" or "éé", comes back with no ellipsis or count.
    const struct {
        std::string text;
        std::size_t cap;
        std::string shown;
    } cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc\u2026 (4 characters)"},
        {"\u00e9\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9\u2026 (4 characters)"},
        {"ab\U0001F310\U0001F310", 3, "ab\U0001F310\u2026 (4 characters)"},
        // A byte that does not decode counts as one, and is kept as it is.
        {"a\xff\xff"
         "b",
         2, "a\xff\u2026 (4 characters)"},
        {"\u00e9\u00e9", 2, "\u00e9\u00e9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capped_text(c.text, c.cap), c.shown) << c.text;
    }
    // 655360 ones with cap 256 keep 256 and report all 655360, so the reported count is the whole
    // length, not bounded by the cap.
    const std::string long_text(655360, '1');
    EXPECT_EQ(capped_text(long_text, 256), std::string(256, '1') + "\u2026 (655360 characters)");
}

TEST(CodePointName, HasFourDigitsAtLeast) {
    // At least four uppercase hex digits, more only when the value needs them: 0x1F310 gives five
    // and 0x10FFFF six.
    EXPECT_EQ(code_point_name(0), "U+0000");
    EXPECT_EQ(code_point_name(0x2013), "U+2013");
    EXPECT_EQ(code_point_name(0xFF0F), "U+FF0F");
    EXPECT_EQ(code_point_name(0x1F310), "U+1F310");
    EXPECT_EQ(code_point_name(0x10FFFF), "U+10FFFF");
}

}  // namespace
}  // namespace ssip
