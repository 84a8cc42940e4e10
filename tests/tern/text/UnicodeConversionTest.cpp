/*
 * Checks that Tern's UTF-8/UTF-16 converters round-trip one- to four-byte characters and the empty
 * string, and that invalid bytes or a lone surrogate become U+FFFD.
 */
#include "tern/text/UnicodeConversion.h"

#include <gtest/gtest.h>

namespace {

TEST(UnicodeConversionTest, RoundTripsEveryPlane) {
    const std::string utf8 = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x93\x8b";  // a é € 📋
    const std::u16string utf16 = u"a\u00e9\u20ac\U0001F4CB";
    EXPECT_EQ(Tern::utf16FromUTF8(utf8), utf16);
    EXPECT_EQ(Tern::utf8FromUTF16(utf16), utf8);
    EXPECT_EQ(Tern::utf16FromUTF8(""), u"");
}

TEST(UnicodeConversionTest, BrokenInputBecomesReplacementCharacters) {
    // The split literal keeps 'b' from being read as part of the \xff hex escape, and the trailing
    // \xc3 is a lead byte with no continuation byte.
    EXPECT_EQ(Tern::utf16FromUTF8("a\xff"
                                  "b\xc3"),
              u"a\ufffdb\ufffd");
    EXPECT_EQ(Tern::utf8FromUTF16(std::u16string(u"x") + char16_t(0xD800) + u"y"),
              "x\xef\xbf\xbdy");
}

}  // namespace
