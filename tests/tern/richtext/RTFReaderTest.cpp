#include "tern/richtext/RTFReader.h"

#include <gtest/gtest.h>

#include "tern/richtext/StyledText.h"

namespace {

using Tern::AttributedString;
using Tern::RTFReader;
using Tern::TextStyle;
using TernTest::rgb;
using TernTest::styled;
using TernTest::with;

std::u16string textOf(std::string_view rtf) {
    const std::optional<AttributedString> text = RTFReader::read(rtf);
    return text ? text->string() : u"<none>";
}

TEST(RTFReaderTest, DecodesCodePagesUnicodeAndSpecialCharacters) {
    const struct {
        const char* rtf;
        std::u16string text;
    } cases[] = {
        {R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80})", u"caf\u00e9 \u20ac"},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", u"\u041f\u0440\u0438"},
        // A font's character set names the code page; two bytes make one character.
        {R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 Gothic;}{\f1 Arial;}}\f0 \'82\'a0\f1\'e9})",
         u"\u3042\u00e9"},
        {R"({\rtf1\mac \'8e})", u"\u00e9"},
        // Font table entries need no groups of their own.
        {R"({\rtf1{\fonttbl\f0\fcharset204 Cyrillic;\f1 Latin;}\f0\'cf\f1\'e9})", u"\u041f\u00e9"},
        // \uN skips \ucN fallback characters: bytes, letters and control words alike.
        {R"({\rtf1 a\u8364?b{\uc2\u20320\'c4\'e3}!\u-10179?\u-8704?})",
         u"a\u20acb\u4f60!\U0001F600"},
        {R"({\rtf1\uc1\u955\tab x\uc0\u956 y})", u"\u03bbx\u03bcy"},
        // Skipping stops at the end of a group.
        {R"({\rtf1{\uc3\u955}ab})", u"\u03bbab"},
        {R"({\rtf1 a\tab b\line c\par d\~e\_f\-g\{\}\\\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})",
         u"a\tb\u2028c\nd\u00a0e\u2011fg{}\\\u2014\u2013\u2022\u2018\u2019\u201c\u201d"},
        {"{\\rtf1 line\r\nbreaks\\\nignored}", u"linebreaks\nignored"},
        // Destinations that hold no text of the document, known or marked with \*.
        {R"({\rtf1{\info{\title T}}{\stylesheet{\s0 Normal;}}{\*\generator W;}{\*\unknown{x}y}a)"
         R"({\pict\pngblip 89504e47}{\*\shppict{\pict 00}}{\header h}b{\footnote c}})",
         u"ab"},
        {"{\\rtf1 a{\\pict\\bin5 }}{\\{}b}", u"ab"},
        {R"({\rtf1 {\listtext \u8226 ?\tab}item})", u"\u2022\titem"},
        {"not RTF", u"<none>"},
        {"{\\rtf1", u""},
    };
    for (const auto& [rtf, text] : cases) {
        EXPECT_EQ(textOf(rtf), text) << rtf;
    }
}

TEST(RTFReaderTest, ReadsCharacterFormattingFromTheTables) {
    const auto times = [](void (*change)(TextStyle&)) {
        TextStyle style;
        style.fontName = "Times New Roman";
        style.fontSize = 14;
        style.foregroundColor = rgb(255, 0, 0);
        change(style);
        return style;
    };
    const std::optional<AttributedString> text = RTFReader::read(
        R"({\rtf1\ansi\deff1{\fonttbl{\f0\fswiss\fcharset0 Helvetica;}{\f1\froman Times New Roman;}})"
        R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\fs28\cf1 )"
        R"(A\b B\b0\i C\i0\ul D\ulnone\uldb E\ul0\strike F\strike0\cb2\ulc2 G{\plain H}\f0 I})");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, styled({
                         {u"A", times([](TextStyle&) {})},
                         {u"B", times([](TextStyle& s) { s.bold = true; })},
                         {u"C", times([](TextStyle& s) { s.italic = true; })},
                         {u"DE", times([](TextStyle& s) { s.underline = true; })},
                         {u"F", times([](TextStyle& s) { s.strikethrough = true; })},
                         {u"G", times([](TextStyle& s) {
                              s.backgroundColor = rgb(0, 0, 255);
                              s.underlineColor = rgb(0, 0, 255);
                          })},
                         {u"H", with([](TextStyle& s) { s.fontName = "Times New Roman"; })},
                         {u"I", times([](TextStyle& s) {
                              s.fontName = "Helvetica";
                              s.backgroundColor = rgb(0, 0, 255);
                              s.underlineColor = rgb(0, 0, 255);
                          })},
                     }));
}

// Twips convert at 20 per point: \li720 is 36, \fi-360 puts the first line at 18, \ri360 is 18,
// \sb120 is 6 and \sa240 is 12. Paragraph properties carry across \par until \pard resets them.
TEST(RTFReaderTest, ReadsParagraphFormattingUntilPard) {
    TextStyle indented;
    indented.paragraph = {TextStyle::Alignment::center, 36, 18, 18, 6, 12};
    const std::optional<AttributedString> text = RTFReader::read(
        R"({\rtf1\pard\qc\li720\fi-360\ri360\sb120\sa240 one\par two\par\pard three})");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, styled({{u"one\ntwo\n", indented}, {u"three", TextStyle()}}));
}

// The \fldrslt text becomes the link text, with its target taken from \fldinst, and formatting
// inside the result is kept. The \l anchor gives "#top". A field that is not HYPERLINK leaves its
// result as plain text.
TEST(RTFReaderTest, TurnsHyperlinkFieldsIntoLinks) {
    const std::optional<AttributedString> text = RTFReader::read(
        R"({\rtf1 see {\field{\*\fldinst{HYPERLINK "https://example.org/?a=1"}}{\fldrslt{\ul here}}})"
        R"( and {\field{\*\fldinst HYPERLINK \\l "top"}{\fldrslt top}} or)"
        R"( {\field{\*\fldinst PAGE}{\fldrslt 3}}})");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, styled({
                         {u"see ", TextStyle()},
                         {u"here", with([](TextStyle& s) {
                              s.link = "https://example.org/?a=1";
                              s.underline = true;
                          })},
                         {u" and ", TextStyle()},
                         {u"top", with([](TextStyle& s) { s.link = "#top"; })},
                         {u" or 3", TextStyle()},
                     }));
}

TEST(RTFReaderTest, HostileInputEndsWithoutCrashOrHang) {
    const std::string deep =
        std::string("{\\rtf1 a") + std::string(200000, '{') + "b" + std::string(200000, '}') + "c}";
    const std::string manyCodePages = [] {
        std::string rtf = "{\\rtf1";
        for (int page = 1; page < 5000; ++page) {
            rtf += "\\ansicpg" + std::to_string(page) + "\\'e9";
        }
        return rtf + "}";
    }();
    const struct {
        std::string rtf;
        std::u16string text;
    } cases[] = {
        // Groups beyond the depth limit keep no content; reading goes on after them.
        {deep, u"ac"},
        {"{\\rtf1 a{\\b b{\\i c", u"abc"},
        {"{\\rtf1 a\\bin999999999 xyz", u"a"},
        {"{\\rtf1 a\\bin-5 b}", u"ab"},
        {"{\\rtf1\\uc99999999999\\u99999999999999999999 abc}", u"\uffff"},
        {"{\\rtf1\\'", u""},
        {"{\\rtf1\\'4", u"4"},
        {"{\\rtf1\\'zz\\", u"zz"},
        {"{\\rtf1\\" + std::string(100000, 'x') + "1 y}", u"y"},
        {"{\\rtf1\\f99999999999{\\fonttbl{\\f-5 A}}\\f-5\\cf-1\\cf99 z}", u"z"},
        {"{\\rtf1 x}}}}more", u"x"},
    };
    for (const auto& [rtf, text] : cases) {
        EXPECT_EQ(textOf(rtf), text) << rtf.substr(0, 80);
    }
    // Each of the 4999 code-page switches still decodes its byte, so every switch contributes one
    // character.
    EXPECT_EQ(textOf(manyCodePages).size(), 4999u);
    // kMaximumSize characters plus the RTF wrapper exceed the limit, so the document is refused.
    EXPECT_FALSE(RTFReader::read("{\\rtf1 " + std::string(RTFReader::kMaximumSize, 'a') + "}"));
}

}  // namespace
