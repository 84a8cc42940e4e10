/*
 * Tests HTMLReader::read, which turns HTML into an AttributedString. It checks text laid out by
 * browser whitespace and block rules, and formatting taken from elements, CSS styles and font
 * attributes. It also checks that hostile input ends without a crash or hang. Expected results are
 * built with the StyledText helpers, so a mismatch is reported run by run with attributes, not
 * just as characters.
 */
#include "tern/richtext/HTMLReader.h"

#include <gtest/gtest.h>

#include "tern/richtext/StyledText.h"

namespace {

using Tern::AttributedString;
using Tern::HTMLReader;
using Tern::TextStyle;
using TernTest::rgb;
using TernTest::styled;
using TernTest::with;

std::u16string textOf(std::string_view html) {
    const std::optional<AttributedString> text = HTMLReader::read(html);
    return text ? text->string() : u"<none>";
}

// Blocks are separated by one newline with none after the last, and whitespace runs collapse
// outside pre and pre-wrap. A newline right after <pre> is dropped. Table cells join with tabs and
// rows with newlines, and head content and comments vanish. Entities decode, and &nbsp; stays as
// U+00A0.
TEST(HTMLReaderTest, ReadsTextAsABrowserLaysItOut) {
    const struct {
        std::string html;
        std::u16string text;
    } cases[] = {
        {"<p>one</p><p>two</p>", u"one\ntwo"},
        {"  <div>\n  a  \n b <span> c</span>\n</div>\n<div><div>d</div></div>e", u"a b c\nd\ne"},
        {"a<br>b<br><br>c<br>", u"a\nb\n\nc\n"},
        {"<pre>\n  x  y\n\tz</pre>tail", u"  x  y\n\tz\ntail"},
        {"<span style=\"white-space:pre-wrap\"> a  b </span>", u" a  b "},
        {"<table><tr><td>1</td><td>2</td></tr><tr><th>3</th><td>4</td></tr></table>",
         u"1\t2\n3\t4"},
        {"<html><head><title>T</title><style>p{}</style><script>x()</script></head>"
         "<body>&lt;&amp;&gt; &eacute;&#x1F600;&nbsp;!<!-- c --></body></html>",
         u"<&> \u00e9\U0001F600\u00a0!"},
        {"<ul><li>a</li><li>b</li></ul>", u"a\nb"},
        {"caf\xc3\xa9 \xe4\xb8\xad", u"caf\u00e9 \u4e2d"},
        {"", u""},
    };
    for (const auto& [html, text] : cases) {
        EXPECT_EQ(textOf(html), text) << html;
    }
}

// Expected style of the outer span in the next test: 16px is 12 points, and the rgba background
// keeps its alpha of 0.5.
void helvetica(TextStyle& s) {
    s.fontName = "Helvetica Neue";
    s.fontSize = 12;
    s.foregroundColor = rgb(255, 0, 0);
    s.backgroundColor = Tern::Color{0, 0, 1, 0.5};
    s.underline = s.strikethrough = true;
    s.underlineColor = rgb(0, 255, 0);
}

TEST(HTMLReaderTest, ReadsFormattingFromElementsAndStyles) {
    const std::optional<AttributedString> text = HTMLReader::read(
        "<p style=\"text-align:center;margin-left:10pt;text-indent:-4px;margin-top:0\">"
        "<b>B</b><strong style=\"font-weight:400\">N</strong><i>I</i><u>U</u><s>S</s>"
        "<a href=\"https://example.org/?a=1&amp;b=2\">L</a>"
        "<span style=\"font-family: 'Helvetica Neue', Arial; font-size:16px; color:#f00;"
        " background-color:rgba(0, 0, 255, 0.5); text-decoration:underline line-through #00ff00\">"
        "F<span style=\"font-size:150%;text-decoration:none\">G</span></span></p>"
        "<font face=\"Times\" size=\"5\" color=\"green\">T</font>");
    ASSERT_TRUE(text);
    // Every piece inside the paragraph shares its style. margin-left gives headIndent 10, and
    // text-indent -4px (-3 points) added to it gives firstLineHeadIndent 7.
    const auto centered = [](void (*change)(TextStyle&)) {
        TextStyle style;
        style.paragraph.alignment = TextStyle::Alignment::center;
        style.paragraph.headIndent = 10;
        style.paragraph.firstLineHeadIndent = 7;
        change(style);
        return style;
    };
    EXPECT_EQ(*text,
              styled({
                  {u"B", centered([](TextStyle& s) { s.bold = true; })},
                  {u"N", centered([](TextStyle&) {})},
                  {u"I", centered([](TextStyle& s) { s.italic = true; })},
                  {u"U", centered([](TextStyle& s) { s.underline = true; })},
                  {u"S", centered([](TextStyle& s) { s.strikethrough = true; })},
                  {u"L", centered([](TextStyle& s) { s.link = "https://example.org/?a=1&b=2"; })},
                  {u"F", centered(helvetica)},
                  // The line break at the block's end takes the style of the text before it.
                  {u"G\n", centered([](TextStyle& s) {
                       // 150% of the outer 12 points is 18, and text-decoration:none clears both
                       // lines while the underline colour stays set.
                       helvetica(s);
                       s.fontSize = 18;
                       s.underline = s.strikethrough = false;
                   })},
                  {u"T", with([](TextStyle& s) {
                       // The font size attribute 5 reads as 18 points and the colour name green as
                       // rgb(0, 128, 0).
                       s.fontName = "Times";
                       s.fontSize = 18;
                       s.foregroundColor = rgb(0, 128, 0);
                   })},
              }));
}

// Deep nesting stops reading but keeps the text before it, and unclosed tags still give their
// text. NUL characters are removed and invalid bytes become U+FFFD. References to no valid
// character vanish, and an unknown entity name stays as written. Only the characters are compared
// here.
TEST(HTMLReaderTest, HostileInputEndsWithoutCrashOrHang) {
    auto repeated = [](std::string_view piece, std::size_t count) {
        std::string result;
        for (std::size_t index = 0; index < count; ++index) {
            result += piece;
        }
        return result;
    };
    const struct {
        std::string html;
        std::u16string text;
    } cases[] = {
        // Reading stops at the depth limit; the text before the deep nesting stays.
        {"before" + repeated("<div><span>", 100000) + "deep", u"before"},
        {"<i>before</i>" + repeated("<b>", 120000) + "bold", u"before"},
        {"before" + repeated("<table><tr><td>", 20000) + "cell", u"before"},
        {"<p>unclosed <b>tags <i>everywhere", u"unclosed tags everywhere"},
        // No NUL characters; bytes that are not UTF-8 are replacement characters.
        {std::string("a\0b", 3) + "\xff\xfe c", u"a b\ufffd\ufffd c"},
        {"\xFF\xFE" + std::string("h\0i\0", 4), u"hi"},
        {std::string("<\0b\0>\0\xe9\0\x3d\xd8\0\xde!\0", 14), u"\u00e9\U0001F600!"},
        {"<a href=\"javascript:alert(1)\">x</a><img src=\"http://127.0.0.1:1/\"><!DOCTYPE x "
         "SYSTEM \"http://127.0.0.1:1/\">",
         u"x"},
        // References to no character are dropped; an unknown name stays as it is.
        {repeated("&#x110000;&#0;&#99999999999;&#xD800;", 1000) + "&bogus;", u"&bogus;"},
    };
    for (const auto& [html, text] : cases) {
        EXPECT_EQ(textOf(html), text) << html.substr(0, 80);
    }
    // Input one byte over kMaximumSize is refused as a whole instead of being parsed.
    EXPECT_FALSE(HTMLReader::read(std::string(HTMLReader::kMaximumSize + 1, 'a')));

    // The parser compares each attribute of a tag with all others: past the 64th they are left
    // out, and those before still count.
    std::string attributes;
    // 20000 attributes sit between color and face. color is among the first 64 and still applies,
    // while face comes past the cap and is dropped, so the expected style has no font name.
    for (int index = 0; index < 20000; ++index) {
        attributes += " a" + std::to_string(index);
    }
    const std::optional<AttributedString> manyAttributes =
        HTMLReader::read("<font color=\"green\"" + attributes + " face=\"Times\">x</font>");
    ASSERT_TRUE(manyAttributes);
    EXPECT_EQ(*manyAttributes,
              styled({{u"x", with([](TextStyle& s) { s.foregroundColor = rgb(0, 128, 0); })}}));
}

}  // namespace
