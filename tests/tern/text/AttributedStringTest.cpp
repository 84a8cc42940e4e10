#include "tern/text/AttributedString.h"

#include <gtest/gtest.h>

namespace {

using Tern::AttributedString;
using Runs = std::vector<AttributedString::Run>;

const AttributedString::Attributes kBold = {{"bold", 1.0}};
const AttributedString::Attributes kRed = {{"foregroundColor", Tern::Color{1, 0, 0, 1}}};

TEST(AttributedStringTest, NeighbouringRunsWithEqualAttributesAreJoined) {
    AttributedString string(u"ab", kBold);
    string.append(AttributedString(u"cd", kBold));
    string.append(AttributedString(u"ef", kRed));
    string.append(AttributedString());
    EXPECT_EQ(string.string(), u"abcdef");
    EXPECT_EQ(string.runs(), (Runs{{0, 4, kBold}, {4, 2, kRed}}));
    EXPECT_EQ(string.attributesAt(3), kBold);
    EXPECT_EQ(string.attributesAt(4), kRed);
    EXPECT_TRUE(AttributedString(u"").runs().empty());
}

TEST(AttributedStringTest, AppendedPiecesJoinTheLastRunWhenTheirAttributesAreEqual) {
    AttributedString string;
    string.append(u"ab", kBold);
    string.append(u"", kRed);
    string.append(u"cd", kBold);
    string.append(u"e", kRed);
    EXPECT_EQ(string.string(), u"abcde");
    EXPECT_EQ(string.runs(), (Runs{{0, 4, kBold}, {4, 1, kRed}}));
}

TEST(AttributedStringTest, InsertSplitsTheRunItLandsIn) {
    AttributedString string(u"abcd", kBold);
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
    EXPECT_EQ(string.string(), u">aBCDDD");
    EXPECT_EQ(string.runs(), (Runs{{0, 1, {}}, {1, 2, kBold}, {3, 4, kRed}}));
}

TEST(AttributedStringTest, DeletingAWholeRunJoinsItsNeighbours) {
    AttributedString string(u"ab", kBold);
    string.append(AttributedString(u"--", kRed));
    string.append(AttributedString(u"cd", kBold));
    string.replace({{2, 2, u""}});
    EXPECT_EQ(string, AttributedString(u"abcd", kBold));
}

}  // namespace
