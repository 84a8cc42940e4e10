/*
 * Tests the readers that work over a wrapper of several items, built with wrapperOf from lists of
 * pairs. The checksum and distinct-pair collection pool the pairs of all items. The string, file
 * URL, text and text-based readers take the first item that gives an answer. The comparisons
 * either keep items in order or match each item against one item of the other wrapper, and
 * readKinds, readLink and readText take a rich-text decoder.
 */
#include "app/model/ItemsWrapperContents.h"

#include "app/model/TestPairs.h"

#include <gtest/gtest.h>

namespace Quillbox {
namespace {

using Testing::decodeTestRichText;
using Testing::Item;
using Testing::pair;
using Testing::wrapperOf;

TEST(ItemsWrapperContentsTest, ChecksumIgnoresTypesOrderAndGrouping) {
    const std::vector<Item> original = {
        {pair("public.utf8-plain-text", "abc"), pair("public.png", "P")},
        {pair("public.html", "123456789")}};
    // Every variant has the same significant data, so type names, pair order, the split into
    // items, volatile pairs, empty data and legacy text beside modern text leave the checksum
    // unchanged.
    const std::vector<std::vector<Item>> sameContent = {
        {{pair("public.png", "P"), pair("public.utf8-plain-text", "abc")},
         {pair("public.html", "123456789")}},
        {{pair("public.html", "123456789")},
         {pair("public.png", "P"), pair("public.utf8-plain-text", "abc")}},
        {{pair("x.one", "abc"), pair("x.two", "P"), pair("x.three", "123456789")}},
        {{pair("x.one", "abc")}, {pair("x.two", "P")}, {pair("x.three", "123456789")}},
        {{pair("public.utf8-plain-text", "abc"), pair("public.png", "P"),
          pair("dyn.ah62d4rv4gk81g7d3ru", "volatile"), pair("public.tiff", ""),
          pair("com.apple.traditional-mac-plain-text", "the same text, in an older encoding")},
         {pair("public.html", "123456789")}},
    };
    const std::uint64_t crc = computeCRC64(wrapperOf(original));
    for (std::size_t i = 0; i < sameContent.size(); ++i) {
        EXPECT_EQ(computeCRC64(wrapperOf(sameContent[i])), crc) << "variant " << i;
    }
    // One changed byte of data changes the checksum.
    EXPECT_NE(computeCRC64(wrapperOf({{pair("public.utf8-plain-text", "abd")}})),
              computeCRC64(wrapperOf({{pair("public.utf8-plain-text", "abc")}})));
    // A single item gives the same value as that item's checksum with seed 0.
    EXPECT_EQ(computeCRC64(wrapperOf({{pair("public.utf8-plain-text", "abc")}})),
              0x4431BB39B27363A7u);
    EXPECT_EQ(computeCRC64(wrapperOf({})), 0u);
    // No items, or only empty data, adds nothing and gives 0.
    EXPECT_EQ(computeCRC64(wrapperOf({{}, {pair("a", "")}})), 0u);
}

TEST(ItemsWrapperContentsTest, DistinctPairsTakeTheFirstOfEachTypeAcrossItems) {
    const std::vector<Item> items = {{pair("A", "a1"), pair("B", "b1")},
                                     {pair("B", "b2"), pair("C", "c2")}};
    DistinctTypesAndData distinct;
    // Across items, the first pair of a type in item order wins, so B comes from the first item.
    readDistinctTypesAndData(wrapperOf(items), distinct);
    ASSERT_EQ(distinct.size(), 3u);
    EXPECT_EQ(stringViewOf(distinct.at("A").data()), "a1");
    EXPECT_EQ(stringViewOf(distinct.at("B").data()), "b1");
    EXPECT_EQ(stringViewOf(distinct.at("C").data()), "c2");
}

TEST(ItemsWrapperContentsTest, ReadsTakeTheFirstItemWithAnAnswer) {
    const std::vector<Item> items = {
        {pair("public.png", "p")},
        {pair("public.utf8-plain-text", "from the second item")},
        {pair("public.file-url", "file:///third"), pair("public.utf8-plain-text", "third")},
        {pair("public.utf8-plain-text", "fourth")},
    };
    // The PNG item has no string, so the second item answers and the later texts are never read.
    EXPECT_EQ(readString(wrapperOf(items)), "from the second item");
    EXPECT_EQ(readFileURL(wrapperOf(items)), "file:///third");
    // The answer is index 1, not 2, because the third item holds a file URL with data.
    EXPECT_EQ(firstTextBasedItem(wrapperOf(items)), 1u);
    // The length sums every pair of every item: 1 + 20 + 13 + 5 + 6 = 45.
    EXPECT_EQ(readDataLength(wrapperOf(items)), 1u + 20u + 13u + 5u + 6u);
    EXPECT_EQ(readString(wrapperOf({{pair("public.png", "p")}})), std::nullopt);
    EXPECT_EQ(firstTextBasedItem(wrapperOf({{pair("public.png", "p")}})), std::nullopt);
}

TEST(ItemsWrapperContentsTest, KindsLinksAndTextAcrossItems) {
    const std::vector<Item> items = {
        {pair("public.png", "p")},
        {pair("public.utf8-plain-text", "no link here")},
        {pair("public.utf8-plain-text", "https://example.com/")},
        {pair("public.rtf", "link=https://other.org/;Other")},
    };
    EXPECT_EQ(readKinds(wrapperOf(items), decodeTestRichText), 0x13u);
    // The result is the plain-text address of the third item, not the link inside the fourth
    // item's RTF.
    const auto link = readLink(wrapperOf(items), decodeTestRichText);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->string(), u"https://example.com/");

    // The wrapper's text is its first attributed string, however late its item comes.
    EXPECT_EQ(readText(wrapperOf(items), decodeTestRichText),
              decodeTestRichText(pair("public.rtf", "link=https://other.org/;Other")));
    // With an empty decoder the RTF yields no text, so the first plain text, no link here, becomes
    // the wrapper's text.
    EXPECT_EQ(readText(wrapperOf(items), {}), Tern::AttributedString(u"no link here"));
    EXPECT_EQ(readText(wrapperOf({{pair("public.png", "p")}}), {}), std::nullopt);
}

TEST(ItemsWrapperContentsTest, SameContentsComparesItemsInOrder) {
    const std::vector<Item> a = {{pair("x", "1")}, {pair("y", "2")}};
    EXPECT_TRUE(readIfSameContentsAs(wrapperOf(a), wrapperOf(a)));
    EXPECT_TRUE(
        readIfSameContentsAs(wrapperOf(a), wrapperOf({{pair("x", "1")}, {pair("y", "2")}})));
    // Unlike the checksum, same contents compares item by item in order, so swapping the items or
    // merging their pairs into one item makes it false.
    EXPECT_FALSE(
        readIfSameContentsAs(wrapperOf(a), wrapperOf({{pair("y", "2")}, {pair("x", "1")}})));
    EXPECT_FALSE(readIfSameContentsAs(wrapperOf(a), wrapperOf({{pair("x", "1"), pair("y", "2")}})));
    EXPECT_FALSE(readIfSameContentsAs(wrapperOf(a), wrapperOf({{pair("x", "1")}})));
}

TEST(ItemsWrapperContentsTest, ApproximateSubsetOfWrappers) {
    // What a browser puts on the clipboard a moment after the plain text.
    const std::vector<Item> richer = {
        {pair("public.utf8-plain-text", "one"), pair("public.html", "<b>one")},
        {pair("public.utf8-plain-text", "two"), pair("public.html", "<b>two")},
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        bool subset;
    };
    // Each item must be an approximate subset of some single item of the other, in any order, and
    // it may not have more items than the other; an empty wrapper is a subset.
    const std::vector<Case> cases = {
        {"no items", {}, true},
        {"one item's text", {{pair("public.utf8-plain-text", "two")}}, true},
        {"both items, fewer types",
         {{pair("public.utf8-plain-text", "two")}, {pair("public.html", "<b>one")}},
         true},
        {"the same content", richer, true},
        {"more items than the other",
         {{pair("public.utf8-plain-text", "one")},
          {pair("public.utf8-plain-text", "two")},
          {pair("public.utf8-plain-text", "one")}},
         false},
        {"a pair split across items is not a subset of either",
         {{pair("public.utf8-plain-text", "one"), pair("public.html", "<b>two")}},
         false},
        {"other data", {{pair("public.utf8-plain-text", "three")}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readIfApproxSubsetOf(wrapperOf(c.items), wrapperOf(richer)), c.subset) << c.name;
    }
    // True when some item of the wrapper is an approximate superset of the given item, so an empty
    // wrapper gives false.
    EXPECT_TRUE(readIfApproxSupersetOfItem(wrapperOf(richer), Item{pair("public.html", "<b>two")}));
    EXPECT_FALSE(
        readIfApproxSupersetOfItem(wrapperOf(richer), Item{pair("public.html", "<b>three")}));
    EXPECT_FALSE(readIfApproxSupersetOfItem(wrapperOf({}), Item{pair("public.html", "<b>two")}));
}

}  // namespace
}  // namespace Quillbox
