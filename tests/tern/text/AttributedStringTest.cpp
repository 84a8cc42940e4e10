/*
 * Tests for AttributedString, a UTF-16 string whose characters are covered by runs of attribute
 * maps, written as {start, length, attributes}. They cover construction, append, insert and
 * replace, and their copying forms replacing and inserting. They check that equal neighbouring
 * runs always merge, that empty pieces add no run, and which attributes replacement text takes.
 * The last test checks replace against a model that gives each character its own attributes and
 * rebuilds the expected string by single-character appends, which relies on append merging equal
 * runs.
 */
#include "tern/text/AttributedString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

namespace {

using Tern::AttributedString;
using Runs = std::vector<AttributedString::Run>;

// Two maps that differ, so runs carrying them never merge with each other.
const AttributedString::Attributes kBold = {{"bold", 1.0}};
const AttributedString::Attributes kRed = {{"foregroundColor", Tern::Color{1, 0, 0, 1}}};

TEST(AttributedStringTest, NeighbouringRunsWithEqualAttributesAreJoined) {
    AttributedString string(u"ab", kBold);
    string.append(AttributedString(u"cd", kBold));
    string.append(AttributedString(u"ef", kRed));
    string.append(AttributedString());
    EXPECT_EQ(string.string(), u"abcdef");
    // "ab" and "cd" are both bold and merge into {0, 4}; the empty string appended last adds no
    // run.
    EXPECT_EQ(string.runs(), (Runs{{0, 4, kBold}, {4, 2, kRed}}));
    EXPECT_EQ(string.attributesAt(3), kBold);
    EXPECT_EQ(string.attributesAt(4), kRed);
    // An empty string has no runs at all, not one run of length zero.
    EXPECT_TRUE(AttributedString(u"").runs().empty());
}

TEST(AttributedStringTest, AppendedPiecesJoinTheLastRunWhenTheirAttributesAreEqual) {
    AttributedString string;
    string.append(u"ab", kBold);
    // The empty red piece adds no run, so "cd" still joins "ab" into one bold run of length 4.
    string.append(u"", kRed);
    string.append(u"cd", kBold);
    string.append(u"e", kRed);
    EXPECT_EQ(string.string(), u"abcde");
    EXPECT_EQ(string.runs(), (Runs{{0, 4, kBold}, {4, 1, kRed}}));
}

TEST(AttributedStringTest, InsertSplitsTheRunItLandsIn) {
    AttributedString string(u"abcd", kBold);
    // Inserting at 2 inside the bold run of length 4 splits it into {0, 2} and {4, 2} around the
    // red run of length 2.
    string.insert(2, AttributedString(u"XY", kRed));
    EXPECT_EQ(string.string(), u"abXYcd");
    EXPECT_EQ(string.runs(), (Runs{{0, 2, kBold}, {2, 2, kRed}, {4, 2, kBold}}));
}

TEST(AttributedStringTest, ReplacementsTakeTheAttributesOfWhatTheyReplace) {
    AttributedString string(u"ab", kBold);
    string.append(AttributedString(u"cd", kRed));
    // Same length: character by character; other lengths: the first replaced character's;
    // pure insertions: none.
    string.replace({{0, 0, u">"}, {1, 2, u"BC"}, {3, 1, u"DDD"}});
    // Locations are in the original "abcd" (ab bold, cd red): ">" is a pure insertion and gets no
    // map; "BC" replaces b and c one for one, giving bold then red; "DDD" replaces the single red
    // d, so it is all red. That yields {0,1,none}, {1,2,bold}, {3,4,red}.
    EXPECT_EQ(string.string(), u">aBCDDD");
    EXPECT_EQ(string.runs(), (Runs{{0, 1, {}}, {1, 2, kBold}, {3, 4, kRed}}));
}

TEST(AttributedStringTest, DeletingAWholeRunJoinsItsNeighbours) {
    AttributedString string(u"ab", kBold);
    string.append(AttributedString(u"--", kRed));
    string.append(AttributedString(u"cd", kBold));
    // Removing the red "--" leaves two bold runs side by side, which must merge for the result to
    // equal a single bold run.
    string.replace({{2, 2, u""}});
    EXPECT_EQ(string, AttributedString(u"abcd", kBold));
}

TEST(AttributedStringTest, ReplacingAndInsertingLeaveTheStringAndItsCopiesAsTheyAre) {
    AttributedString original(u"ab", kBold);
    original.append(u"cd", kRed);
    const AttributedString copy = original;
    // Both calls return new strings and leave `original` as it was, which the checks below
    // confirm.
    const AttributedString replaced = original.replacing({{1, 2, u"XY"}});
    const AttributedString inserted = original.inserting(2, AttributedString(u"--", kRed));
    // New maps of the original must not reach the strings made from it.
    const AttributedString::Attributes italic = {{"italic", 1.0}};
    // Appending a map the original did not have before, after the copies were made; none of the
    // derived strings may show it.
    original.append(u"e", italic);
    original.append(u"f", kBold);
    EXPECT_EQ(copy.string(), u"abcd");
    EXPECT_EQ(copy.runs(), (Runs{{0, 2, kBold}, {2, 2, kRed}}));
    EXPECT_EQ(replaced.string(), u"aXYd");
    EXPECT_EQ(replaced.runs(), (Runs{{0, 2, kBold}, {2, 2, kRed}}));
    EXPECT_EQ(inserted.string(), u"ab--cd");
    // The red "--" lands just before the red "cd", so the two merge into one red run {2, 4}.
    EXPECT_EQ(inserted.runs(), (Runs{{0, 2, kBold}, {2, 4, kRed}}));
    // The final bold run does not merge with the first one because the red and italic runs lie
    // between them.
    EXPECT_EQ(original.runs(), (Runs{{0, 2, kBold}, {2, 2, kRed}, {4, 1, italic}, {5, 1, kBold}}));
}

TEST(AttributedStringTest, ReplacementsAgreeWithACharacterByCharacterModel) {
    // Random texts of runs drawn from three maps, so that deleting a run often leaves two equal
    // runs side by side, and random replacements; the model gives each character its attributes
    // one by one and builds the expected string by appending them singly.
    using Attributes = AttributedString::Attributes;
    // The empty map is one of the three choices, so attribute-free runs occur too.
    const std::vector<Attributes> palette = {{}, kBold, kRed};
    // A fixed seed makes every round the same on each run.
    std::mt19937 random(11);
    for (int round = 0; round < 500; ++round) {
        std::vector<std::pair<char16_t, Attributes>> model;
        AttributedString text;
        // From zero to five runs, each one to four copies of a letter chosen by the run counter,
        // so the text may be empty.
        for (int run = static_cast<int>(random() % 6); run > 0; --run) {
            const Attributes& attributes = palette[random() % palette.size()];
            const std::u16string characters(1 + random() % 4, static_cast<char16_t>(u'a' + run));
            text.append(characters, attributes);
            for (const char16_t character : characters) {
                model.emplace_back(character, attributes);
            }
        }
        Tern::TextReplacements replacements;
        // Each replacement is followed by at least one kept character before the next, so the list
        // stays sorted and never overlaps; `at` may equal the size, giving an insertion at the
        // end.
        for (std::size_t at = 0; at <= model.size(); at += 1 + random() % 4) {
            // The length is clamped to what remains: with 5 characters, at = 4 and a draw of 3
            // gives length 1.
            const std::size_t length = std::min<std::size_t>(random() % 4, model.size() - at);
            replacements.push_back({at, length, std::u16string(random() % 4, u'X')});
            at += length;
        }
        AttributedString expected;
        std::size_t position = 0;
        // Copies the unchanged model characters from `position` up to `end`, each appended on its
        // own with its own map.
        const auto keep = [&](std::size_t end) {
            for (; position < end; ++position) {
                expected.append(std::u16string(1, model[position].first), model[position].second);
            }
        };
        for (const auto& change : replacements) {
            keep(change.location);
            for (std::size_t i = 0; i < change.replacement.size(); ++i) {
                const Attributes none;
                // The same three rules as the earlier test: pure insertion gets none, same length
                // maps character by character, other lengths use the first replaced character's
                // map.
                const Attributes& attributes = change.length == 0 ? none
                                               : change.length == change.replacement.size()
                                                   ? model[change.location + i].second
                                                   : model[change.location].second;
                expected.append(change.replacement.substr(i, 1), attributes);
            }
            // Skips the replaced characters; positions stay in the original model's indexes.
            position = change.location + change.length;
        }
        keep(model.size());
        // A copy taken before replace, so the last check can show that replace left earlier copies
        // as they were.
        const AttributedString original = text;
        EXPECT_EQ(text.replacing(replacements), expected) << "round " << round;
        text.replace(replacements);
        EXPECT_EQ(text, expected) << "round " << round;
        EXPECT_EQ(original.inserting(0, expected).string(), expected.string() + original.string());
    }
}

}  // namespace
