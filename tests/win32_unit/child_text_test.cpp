// netsh's output decoded with the system's own code page tables.
#include "win32/child_text.hpp"

#include <gtest/gtest.h>

namespace ssip {
namespace {

struct DecodeCase {
    UINT code_page;
    std::string bytes;
    std::string text;
};

TEST(DecodeCodePage, WithTheSystemsTablesAndNothingLost) {
    const std::vector<DecodeCase> table = {
        {437, "", ""},
        {437, "Ok.\r\n", "Ok.\r\n"},
        // The OEM code page of English and German Windows.
        {437, "\x8Enderung m\x94glich f\x81r LAN", "\u00C4nderung m\u00F6glich f\u00FCr LAN"},
        {850, "\x8E\x99\x9A\xE1", "\u00C4\u00D6\u00DC\u00DF"},
        {1252, "\x80 \xC4", "\u20AC \u00C4"},
        // UTF-8 consoles: a stray byte is one U+FFFD, the rest as it is.
        {CP_UTF8, "\xC3\x84 \xFF \xC3", "\u00C4 \uFFFD \uFFFD"},
        // A double-byte code page: a pair decodes as one character; a lead
        // byte cut off at the end, or followed by a byte that cannot trail,
        // is one U+FFFD and the rest is kept.
        {932, "\x82\xA0\x82\xA2", "\u3042\u3044"},
        {932, "ok \x82\xA0\x82", "ok \u3042\uFFFD"},
        {932, "\x81\x20x", "\uFFFD x"},
    };
    for (const DecodeCase& c : table) {
        EXPECT_EQ(win32::decode_code_page(c.code_page, c.bytes), c.text)
            << "code page " << c.code_page << ": " << ::testing::PrintToString(c.bytes);
    }
}

TEST(DecodeCodePage, TheOemCodePageIsTheSystemsOwn) {
    const std::string bytes = "\x8E\x94";
    EXPECT_EQ(win32::decode_code_page(CP_OEMCP, bytes), win32::decode_code_page(GetOEMCP(), bytes));
}

}  // namespace
}  // namespace ssip
