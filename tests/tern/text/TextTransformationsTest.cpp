// The text operations, each case checked on plain text and on rich text: both must end with the
// same characters.
#include "tern/text/TextTransformations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tern/text/AttributedString.h"
#include "tern/text/PlainText.h"
#include "tern/text/RichText.h"

namespace {

using Tern::AttributedString;

// One input and the characters expected after the operation.
struct Case {
    std::u16string input;
    std::u16string expected;
};

// A rich text of `text` whose characters alternate between two attributes, so that every
// character sits at a run boundary.
Tern::RichText alternatingRichText(const std::u16string& text) {
    AttributedString string;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // The bold value is 0 at even indexes and 1 at odd ones; both maps are non-empty and
        // differ, so no two neighbours merge.
        string.append(AttributedString(text.substr(index, 1), {{"bold", double(index % 2)}}));
    }
    return Tern::RichText(std::move(string));
}

// `operation` is a member of Text taking no arguments, run once on a PlainText and once on a
// RichText of the same input; failures show the input as UTF-8.
void checkBothKinds(const std::vector<Case>& cases, void (Tern::Text::*operation)()) {
    for (const Case& c : cases) {
        Tern::PlainText plain(c.input);
        (plain.*operation)();
        EXPECT_EQ(plain.string(), c.expected) << "plain: " << Tern::PlainText(c.input).utf8();

        Tern::RichText rich = alternatingRichText(c.input);
        (rich.*operation)();
        EXPECT_EQ(rich.string(), c.expected) << "rich: " << Tern::PlainText(c.input).utf8();
    }
}

TEST(TextTransformationsTest, MakeSingleLine) {
    // A break beside a hyphen vanishes without a space, a run of breaks becomes one space, leading
    // and trailing breaks vanish, and "\r\n" counts as a single break.
    checkBothKinds(
        {
            {u"one\ntwo", u"one two"},
            {u"one-\ntwo", u"one-two"},
            {u"one\n-two", u"one-two"},
            {u"one\n\ntwo", u"one two"},
            {u"one \ntwo", u"one two"},
            {u"one\n two", u"one two"},
            {u"one\ttwo\n", u"one\ttwo"},
            {u"\n\none\n\n", u"one"},
            {u"one\r\ntwo", u"one two"},
            {u"one\u2028two\u2029three\u0085four\rfive", u"one two three four five"},
            {u"a\nb\nc", u"a b c"},
            {u"\n", u""},
            {u"", u""},
            {u"no break", u"no break"},
        },
        &Tern::Text::makeSingleLine);
}

TEST(TextTransformationsTest, Capitalize) {
    checkBothKinds(
        {
            {u"hello WORLD-wide", u"Hello World-wide"},
            {u"  two\twords\nand\u00a0more", u"  Two\tWords\nAnd\u00a0More"},
            {u"(quoted) 'tis", u"(quoted) 'tis"},
            {u"\u00dfen \u01c6ungla", u"Ssen \u01c5ungla"},
            {u"", u""},
        },
        &Tern::Text::capitalize);
}

TEST(TextTransformationsTest, CaseChanges) {
    // Uppercasing may lengthen the text: the sharp s becomes "SS".
    checkBothKinds({{u"Stra\u00dfe \u00c9t\u00e9", u"STRASSE \u00c9T\u00c9"}, {u"", u""}},
                   &Tern::Text::uppercase);
    checkBothKinds({{u"GR\u00dc\u00dfE \u039f\u0394\u039f\u03a3",
                     u"gr\u00fc\u00dfe "
                     u"\u03bf\u03b4\u03bf\u03c2"}},
                   &Tern::Text::lowercase);
}

TEST(TextTransformationsTest, RemoveEmptyLines) {
    // Lines of whitespace alone count as empty; the kept lines keep their own kind of line break.
    checkBothKinds(
        {
            {u"a\n\n   \nb\n", u"a\nb\n"},
            {u"a\r\n\r\nb", u"a\r\nb"},
            {u"a\r\rb\n\t\u3000\r\n", u"a\rb\n"},
            {u"\n\na", u"a"},
            // The last line goes too when it is blank, with or without a line break.
            {u"a\n  ", u"a\n"},
            {u"a\n\n", u"a\n"},
            {u" \t ", u""},
            {u"one\u2028\u2029two\u0085 \u0085", u"one\u2028two\u0085"},
            {u" x \n", u" x \n"},
            {u"", u""},
        },
        &Tern::Text::removeEmptyLines);
}

// Line breaks and the other whitespace characters listed here are removed too, wherever they
// stand.
TEST(TextTransformationsTest, RemoveWhitespaceEverywhere) {
    checkBothKinds(
        {
            {u"a b\tc\nd", u"abcd"},
            {u" \u3000lead and trail\u2029 ", u"leadandtrail"},
            {u"\u00a0\r\n", u""},
        },
        &Tern::Text::removeWhitespace);
}

TEST(TextTransformationsTest, TrimWhitespaceKeepsTheInnerOnes) {
    // Only whitespace at the two ends goes; the inner line break and double space stay.
    checkBothKinds(
        {
            {u" \t a b\nc \n", u"a b\nc"},
            {u"inner  only", u"inner  only"},
            {u" \n ", u""},
        },
        &Tern::Text::trimWhitespace);
}

TEST(TextTransformationsTest, ReplacementsAreInTheOriginalIndexes) {
    // In "a\r\nb", the "\r" at index 1 is removed and the "\n" at index 2 becomes a space.
    EXPECT_EQ(Tern::singleLineReplacements(u"a\r\nb"),
              (Tern::TextReplacements{{1, 1, u""}, {2, 1, u" "}}));
    EXPECT_EQ(Tern::whitespaceTrimReplacements(u"  ab "),
              (Tern::TextReplacements{{0, 2, u""}, {4, 1, u""}}));
    // The sharp s changes length, so the three characters give three separate replacements.
    EXPECT_EQ(Tern::uppercaseReplacements(u"a\u00dfb"),
              (Tern::TextReplacements{{0, 1, u"A"}, {1, 1, u"SS"}, {2, 1, u"B"}}));
    // Indexes 2 to 4 hold " \n\n", the blank line and the empty one; index 7 is the trailing blank
    // line " ".
    EXPECT_EQ(Tern::emptyLineRemovalReplacements(u"a\n \n\nb\n "),
              (Tern::TextReplacements{{2, 3, u""}, {7, 1, u""}}));
}

TEST(TextTransformationsTest, CaseChangesOfLongTextsAreFewReplacements) {
    // Changes that keep the length join up across the characters that stay, so that a long text
    // changes in one pass; a change of length (here the sharp s) stands on its own.
    std::u16string words;
    std::u16string upperWords;
    for (int word = 0; word < 1000; ++word) {
        words += u"word 12 ";
        upperWords += u"WORD 12 ";
    }
    // Three replacements: one for the first copy of `words`, the sharp s at index words.size(),
    // and one for the second copy.
    const auto upper = Tern::uppercaseReplacements(words + u"\u00df" + words);
    ASSERT_EQ(upper.size(), 3u);
    EXPECT_EQ(upper[1], (Tern::TextReplacement{words.size(), 1, u"SS"}));
    EXPECT_EQ(Tern::applyReplacements(words, Tern::uppercaseReplacements(words)), upperWords);
    // One replacement for all 1000 words, as the unchanged characters between the capitals join
    // up.
    EXPECT_EQ(Tern::capitalizeReplacements(words).size(), 1u);
    // Also one replacement, even though "def" does not change.
    EXPECT_EQ(Tern::lowercaseReplacements(u"ABC def GHI").size(), 1u);
}

}  // namespace
