/*
 * Tests for RichText, which holds an AttributedString. They check that each text operation keeps
 * the attributes of the characters it keeps or changes, and how plain and rich text mix: plain
 * text adds no attributes to rich text, and rich text adds only its characters to plain text. The
 * helpers build bold, link and attribute-free pieces and join them with append; because equal runs
 * merge, expected values can be compared by plain equality.
 */
#include "tern/text/RichText.h"

#include <gtest/gtest.h>

#include "tern/text/PlainText.h"

namespace {

using Tern::AttributedString;
using Tern::PlainText;
using Tern::RichText;

const AttributedString::Attributes kBold = {{"bold", 1.0}};
// Two entries, so this map differs from kBold and from every single-entry map.
const AttributedString::Attributes kLink = {{"link", std::string("https://example.org/")},
                                            {"foregroundColor", Tern::Color{0, 0, 1, 1}}};

AttributedString bold(const std::u16string& text) {
    return AttributedString(text, kBold);
}
AttributedString link(const std::u16string& text) {
    return AttributedString(text, kLink);
}
AttributedString plain(const std::u16string& text) {
    return AttributedString(text);
}

AttributedString concatenated(std::initializer_list<AttributedString> pieces) {
    AttributedString result;
    for (const AttributedString& piece : pieces) {
        result.append(piece);
    }
    return result;
}

TEST(RichTextTest, UppercaseKeepsEachCharactersAttributesAndTheFullMapping) {
    // The link run's second character becomes the two characters "SS", both carrying the link map,
    // so that run grows from 2 to 3 characters.
    RichText text(concatenated({bold(u"Stra"), link(u"\u00dfe")}));
    text.uppercase();
    EXPECT_EQ(text.attributedString(), concatenated({bold(u"STRA"), link(u"SSE")}));
}

TEST(RichTextTest, ALongCaseChangeKeepsEveryRunsAttributes) {
    AttributedString text;
    AttributedString expected;
    for (int run = 0; run < 300; ++run) {
        // Three hundred alternating runs; each link piece grows by one character when uppercased,
        // so every later run boundary shifts.
        text.append(run % 2 ? bold(u"ab c") : link(u"d\u00dfe "));
        expected.append(run % 2 ? bold(u"AB C") : link(u"DSSE "));
    }
    RichText rich(text);
    rich.uppercase();
    EXPECT_EQ(rich.attributedString(), expected);
}

TEST(RichTextTest, RemovingEmptyLinesKeepsTheAttributesOfWhatRemains) {
    // The bold " \n" line is blank, the link's leading "\n" is an empty line, and the trailing
    // "\t" is a blank last line; only "one\n" and "two\r\n" remain, each with its own map.
    RichText text(concatenated({bold(u"one\n \n"), link(u"\ntwo\r\n"), plain(u"\t")}));
    text.removeEmptyLines();
    EXPECT_EQ(text.attributedString(), concatenated({bold(u"one\n"), link(u"two\r\n")}));
}

TEST(RichTextTest, CapitalizeAcrossRunsTreatsTheWordAsOne) {
    // "heLLO" spans the bold and link runs yet counts as one word, so only its first letter is
    // uppercased; "worLD" spans link and plain in the same way.
    RichText text(concatenated({bold(u"he"), link(u"LLO wor"), plain(u"LD")}));
    text.capitalize();
    EXPECT_EQ(text.attributedString(), concatenated({bold(u"He"), link(u"llo Wor"), plain(u"ld")}));
}

TEST(RichTextTest, MakeSingleLineKeepsTheAttributesOfWhatRemains) {
    // The line break that becomes a space keeps its own attributes.
    RichText text(concatenated({bold(u"one\n"), link(u"two\n\n"), plain(u"three\n")}));
    // The double break in the link collapses to one space and the trailing break after "three" is
    // dropped.
    text.makeSingleLine();
    EXPECT_EQ(text.attributedString(),
              concatenated({bold(u"one "), link(u"two "), plain(u"three")}));
}

TEST(RichTextTest, RemovingAndTrimmingWhitespaceKeepTheAttributesOfWhatRemains) {
    const AttributedString original = concatenated({plain(u"  "), bold(u"a b"), link(u" c\n")});

    RichText stripped(original);
    // Every whitespace character goes, so the plain leading run disappears entirely.
    stripped.removeWhitespace();
    EXPECT_EQ(stripped.attributedString(), concatenated({bold(u"ab"), link(u"c")}));

    RichText trimmed(original);
    // Only the leading spaces and the trailing line break go; the inner spaces keep their bold and
    // link maps.
    trimmed.trimWhitespace();
    EXPECT_EQ(trimmed.attributedString(), concatenated({bold(u"a b"), link(u" c")}));
}

TEST(RichTextTest, PlainTextArrivesWithoutAttributesRichTextWithItsOwn) {
    RichText text(bold(u"body"));
    text.prepend(PlainText(u"> "));
    text.append(RichText(link(u" link")));
    text.append(PlainText(u"."));
    EXPECT_EQ(text.attributedString(),
              concatenated({plain(u"> "), bold(u"body"), link(u" link"), plain(u".")}));
}

TEST(RichTextTest, PlainTextTakesOnlyTheCharactersOfRichText) {
    PlainText text(u"body");
    text.prepend(RichText(link(u"[")));
    text.append(RichText(bold(u"]")));
    EXPECT_EQ(text.string(), u"[body]");
}

TEST(RichTextTest, ConversionsBetweenPlainAndRich) {
    const RichText rich(concatenated({bold(u"a"), link(u"b")}));
    EXPECT_EQ(rich.plainText()->string(), u"ab");
    EXPECT_EQ(PlainText(u"ab").richText()->attributedString(), plain(u"ab"));

    // A second holder shares the string but not later changes.
    auto copy = rich.richText();
    // Equal addresses show that the new holder refers to the same attributed string; the uppercase
    // below then changes only the copy.
    EXPECT_EQ(&copy->attributedString(), &rich.attributedString());
    copy->uppercase();
    EXPECT_EQ(copy->string(), u"AB");
    EXPECT_EQ(rich.string(), u"ab");
}

}  // namespace
