/*
 * Runs the same round-trip tests against RTF and HTML. Each Format pairs a writer with its reader,
 * and the parameterised suite makes one test per entry of kFormats, named by Format::name. Samples
 * are written, read back and compared for characters and attributes, then written again to check
 * that the output does not change. A colour test shows that both formats keep 8-bit components and
 * only HTML keeps alpha.
 */
#include <gtest/gtest.h>

#include "tern/richtext/HTMLReader.h"
#include "tern/richtext/HTMLWriter.h"
#include "tern/richtext/RTFReader.h"
#include "tern/richtext/RTFWriter.h"
#include "tern/richtext/StyledText.h"

namespace {

using Tern::AttributedString;
using Tern::TextStyle;
using TernTest::rgb;
using TernTest::styled;
using TernTest::with;

// Function pointers let one format's writer and reader travel together as a single test parameter.
struct Format {
    const char* name;
    std::string (*write)(const AttributedString&);
    std::optional<AttributedString> (*read)(std::string_view);
};

const Format kFormats[] = {
    {"RTF", &Tern::RTFWriter::write, &Tern::RTFReader::read},
    {"HTML", &Tern::HTMLWriter::write, &Tern::HTMLReader::read},
};

// Fractional values such as 18.5 and 12.25 check that non-integer point sizes and spacings survive
// both formats.
TextStyle heading() {
    return with([](TextStyle& style) {
        style.fontName = "Helvetica Neue";
        style.fontSize = 18.5;
        style.bold = true;
        style.foregroundColor = rgb(0, 128, 217);
        style.paragraph.alignment = TextStyle::Alignment::center;
        style.paragraph.spacingBefore = 6;
        style.paragraph.spacingAfter = 12.25;
    });
}

// The default change leaves the style as it is. The font name holds a semicolon, braces, a
// backslash and an apostrophe, which the writers have to escape.
TextStyle body(void (*change)(TextStyle&) = [](TextStyle&) {}) {
    TextStyle style;
    style.fontName = "Times; {New} \\Roman's";
    style.fontSize = 12;
    style.paragraph.alignment = TextStyle::Alignment::justified;
    style.paragraph.headIndent = 36;
    style.paragraph.firstLineHeadIndent = 18;
    style.paragraph.tailIndent = 9.5;
    change(style);
    return style;
}

// Every attribute both formats carry, on text with the characters each format must escape.
AttributedString everything() {
    const TextStyle link = with([](TextStyle& style) {
        style.link = "https://example.org/a?b=1&c=%222%22#d";
        style.underline = true;
        style.underlineColor = rgb(255, 0, 0);
    });
    return styled({
        {u"Title \u00e9\u4e2d\U0001F600\n", heading()},
        {u"{plain} \\ <tags> & \"quotes\"", body()},
        {u" bold", body([](TextStyle& s) { s.bold = true; })},
        {u" italic", body([](TextStyle& s) { s.italic = true; })},
        {u" under", body([](TextStyle& s) { s.underline = true; })},
        {u" struck", body([](TextStyle& s) { s.strikethrough = true; })},
        {u" both", body([](TextStyle& s) { s.underline = s.strikethrough = true; })},
        {u" red on yellow", body([](TextStyle& s) {
             s.foregroundColor = rgb(255, 0, 0);
             s.backgroundColor = rgb(255, 255, 0);
         })},
        {u"\n", body()},
        {u"a link", link},
        {u"\tafter  two spaces, a tab\u2028and a line separator\n\n", TextStyle()},
        {u"  indented start, empty line above, trailing break\n",
         with([](TextStyle& s) { s.paragraph.alignment = TextStyle::Alignment::right; })},
    });
}

class RichTextRoundTripTest : public testing::TestWithParam<Format> {};

// The samples include an empty string and a lone newline. The string is compared before the full
// text so that a character mismatch is reported separately. Writing what was read must reproduce
// the first output byte for byte.
TEST_P(RichTextRoundTripTest, KeepsCharactersAndAttributes) {
    const Format& format = GetParam();
    const AttributedString samples[] = {
        everything(),
        AttributedString(),
        AttributedString(u"\n"),
        AttributedString(u"no attributes, no line break"),
        styled({{u"one line\n", body()}, {u"next", heading()}}),
    };
    for (const AttributedString& sample : samples) {
        const std::string written = format.write(sample);
        const std::optional<AttributedString> read = format.read(written);
        ASSERT_TRUE(read) << written;
        EXPECT_EQ(read->string(), sample.string()) << written;
        EXPECT_EQ(*read, sample) << written;
        // Writing what was read gives the same file.
        EXPECT_EQ(format.write(*read), written);
    }
}

// Components 0.5, 0.85 and 0.1 become 128, 217 and 26 of 255 (127.5, 216.75 and 25.5 rounded). An
// RTF colour table has no alpha, so RTF reads the colour back with alpha 1.
TEST_P(RichTextRoundTripTest, ColoursKeepEightBitsAndOnlyHTMLKeepsAlpha) {
    const Format& format = GetParam();
    const AttributedString original = styled({
        {u"x", with([](TextStyle& s) {
             s.foregroundColor = Tern::Color{0.5, 0.85, 0.1, 0.5};
         })},
    });
    const std::optional<AttributedString> read = format.read(format.write(original));
    ASSERT_TRUE(read);
    const TextStyle style = TextStyle::from(read->attributesAt(0));
    ASSERT_TRUE(style.foregroundColor);
    const Tern::Color expected =
        rgb(128, 217, 26, std::string_view(format.name) == "HTML" ? 0.5 : 1);
    EXPECT_EQ(*style.foregroundColor, expected);
}

// The name generator ends each test name with the format's name, RTF or HTML, instead of an index.
INSTANTIATE_TEST_SUITE_P(Formats, RichTextRoundTripTest, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
