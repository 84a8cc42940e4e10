/*
 * Tests the per-item readers over lists of type-and-data pairs built with pair. One rule of
 * significant pairs underlies the checksum and the approximate subset test: it drops empty types,
 * empty data, listed volatile types, and legacy Mac text when modern UTF-8 text is present. Other
 * readers take the first usable pair of a type for strings and file URLs, visit image pairs,
 * classify an item into kind flags or as text-based, and compare items exactly or loosely.
 */
#include "app/model/ItemContents.h"

#include "app/model/ContentKinds.h"
#include "app/model/TestPairs.h"
#include "tern/checksum/Crc64.h"
#include "tern/data/ClippingItem.h"
#include "tern/text/Text.h"

#include <gtest/gtest.h>

namespace Quillbox {
namespace {

using Testing::Item;
using Testing::pair;

// Collects each pair's type in order, so the tests compare lists of types rather than pair
// objects.
std::vector<std::string> typesOf(
    const std::vector<const PasteboardContentsItemTypeAndData*>& pairs) {
    std::vector<std::string> types;
    for (const auto* p : pairs) {
        types.push_back(p->type());
    }
    return types;
}

TEST(ItemContentsTest, SignificantPairs) {
    struct Case {
        const char* name;
        Item item;
        std::vector<std::string> significant;
    };
    // Legacy Mac text is dropped whenever public.utf8-plain-text is present, before or after it
    // and even with empty data, but other text types such as UTF-16 do not drop it. The volatile
    // types are dropped whatever their data.
    const std::vector<Case> cases = {
        {"modern and legacy text: only the modern one",
         {pair("public.utf8-plain-text", "hi"), pair("com.apple.traditional-mac-plain-text", "hi")},
         {"public.utf8-plain-text"}},
        {"legacy text first: still only the modern one",
         {pair("com.apple.traditional-mac-plain-text", "hi"), pair("public.utf8-plain-text", "hi")},
         {"public.utf8-plain-text"}},
        {"legacy text alone counts",
         {pair("com.apple.traditional-mac-plain-text", "hi"), pair("public.html", "<p>hi")},
         {"com.apple.traditional-mac-plain-text", "public.html"}},
        {"modern text without data still leaves the legacy text out",
         {pair("public.utf8-plain-text", ""), pair("com.apple.traditional-mac-plain-text", "hi")},
         {}},
        {"other text types do not stand in for the modern one",
         {pair("public.utf16-plain-text", "hi"),
          pair("com.apple.traditional-mac-plain-text", "hi")},
         {"public.utf16-plain-text", "com.apple.traditional-mac-plain-text"}},
        {"empty types and empty data are left out",
         {pair("", "orphan data"), pair("public.png", ""), pair("public.tiff", "t")},
         {"public.tiff"}},
        {"volatile types are left out",
         {pair("dyn.ah62d4rv4gk81g7d3ru", "1"), pair("dyn.ah62d4rv4gk81n65yru", "2"),
          pair("com.adobe.indesign-import-ustl", "3"), pair("com.adobe.indesign-import-styl", "4"),
          pair("dyn.ah62d4rv4gu8ykzwynr11n6xdqzngn8dyn3y0n74msra1kuwtmvkge55bsmwfk8puqy", "5"),
          pair("dyn.ah62d4rv4gu8ykzwynr11n6xdqzngn8dyn3y0n74xqr11a3nqqf1gs7pbq7wyg55ssvw1u7cuqm10c6"
               "xenv61a3k",
               "6"),
          pair("public.rtf", "r")},
         {"public.rtf"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typesOf(significantPairs(c.item)), c.significant) << c.name;
    }
}

TEST(ItemContentsTest, ChecksumFoldsTheSignificantPairs) {
    const Item item = {pair("public.utf8-plain-text", "abc"),
                       pair("com.apple.traditional-mac-plain-text", "legacy"),
                       pair("public.html", "123456789"), pair("dyn.ah62d4rv4gk81g7d3ru", "serial")};
    // The checksum adds the seed to the CRC-64 of each significant pair's data, with 64-bit
    // wraparound. Here the UTF-8 text adds 0x4431BB39B27363A7 and the HTML 0xE9C6D914C4B8D9CA,
    // whose sum itself wraps; the legacy text and the volatile pair add nothing.
    EXPECT_EQ(computeCRC64WithSeed(item, 0), 0x4431BB39B27363A7u + 0xE9C6D914C4B8D9CAu);
    EXPECT_EQ(computeCRC64WithSeed(item, 5), 5 + 0x4431BB39B27363A7u + 0xE9C6D914C4B8D9CAu);
    // Alone, the legacy text is significant, so the checksum is plain crc64 of its data.
    EXPECT_EQ(computeCRC64WithSeed(Item{pair("com.apple.traditional-mac-plain-text", "legacy")}, 0),
              Tern::crc64("legacy"));
    // A pair with empty data is not significant, so seed 0 gives 0.
    EXPECT_EQ(computeCRC64WithSeed(Item{pair("public.png", "")}, 0), 0u);
}

// One visit: the pair's type and whether the walk reported it as a quasi-image.
struct VisitedImage {
    std::string type;
    bool quasiImage;
    bool operator==(const VisitedImage&) const = default;
};

// The visitor returns false once stopAfter pairs are recorded, which ends the walk: with stopAfter
// 1, the first visit makes the size 1, and 1 < 1 is false.
std::vector<VisitedImage> filteredImages(const Item& item, std::size_t stopAfter = 100) {
    std::vector<VisitedImage> visited;
    enumerateFilteredImageTypesAndData(
        item, [&](const PasteboardContentsItemTypeAndData& p, bool quasiImage) {
            visited.push_back({p.type(), quasiImage});
            return visited.size() < stopAfter;
        });
    return visited;
}

TEST(ItemContentsTest, FilteredImagesAndTheIllustratorRule) {
    // Text and image types with empty data are skipped; PNG is a full image and a PDF on its own a
    // quasi-image.
    EXPECT_EQ(filteredImages({pair("public.utf8-plain-text", "x"), pair("public.png", "p"),
                              pair("com.adobe.pdf", "d"), pair("public.tiff", "")}),
              (std::vector<VisitedImage>{{"public.png", false}, {"com.adobe.pdf", true}}));
    // The com.adobe.illustrator pairs are not visited, the second PICT pair is not visited again,
    // and the PDF after them is reported as a full image.
    EXPECT_EQ(filteredImages({pair("com.apple.pict", "p"), pair("com.adobe.illustrator.aicb", "ai"),
                              pair("com.adobe.illustrator.svg", "s"), pair("com.apple.pict", "p"),
                              pair("com.adobe.pdf", "d"), pair("public.png", "p")}),
              (std::vector<VisitedImage>{
                  {"com.apple.pict", true}, {"com.adobe.pdf", false}, {"public.png", false}}));
    // The visitor stops the walk.
    EXPECT_EQ(filteredImages({pair("public.png", "1"), pair("public.jpeg", "2")}, 1),
              (std::vector<VisitedImage>{{"public.png", false}}));
}

TEST(ItemContentsTest, KindsOfTypicalItems) {
    using namespace ContentKind;
    struct Case {
        const char* name;
        Item item;
        std::uint64_t kinds;
    };
    // Kinds are bit flags ORed together. An empty com.microsoft.DataObject pair still sets its
    // flag, while empty PNG and text set nothing. A url-name pair marks a link even when the text
    // is not an address, and text alone counts as a link only when the whole of it is an address.
    const std::vector<Case> cases = {
        {"PDF document", {pair("com.adobe.pdf", "%PDF")}, kQuasiImage},
        {"PDF after an Illustrator pair is the artwork",
         {pair("com.adobe.illustrator.aicb", "ai"), pair("com.adobe.pdf", "%PDF")},
         kImage},
        {"office text",
         {pair("public.utf8-plain-text", "t"), pair("public.png", "p"),
          pair("com.microsoft.DataObject", "")},
         kText | kImage | kMicrosoftDataObject},
        {"file icon",
         {pair("public.file-url", "file:///a"), pair("com.apple.icns", "i")},
         kFileURL | kIcon | kImage},
        {"web archive with text",
         {pair("com.apple.webarchive", "w"), pair("public.rtf", "r")},
         kWebArchive | kText},
        {"types without data", {pair("public.png", ""), pair("public.utf8-plain-text", "")}, 0},
        {"web address in plain text",
         {pair("public.utf8-plain-text", "https://example.com/")},
         kText | kLink},
        {"page name and address",
         {pair("public.url-name", "Example"), pair("public.utf8-plain-text", "not an address")},
         kText | kLink},
        {"mail address", {pair("public.utf8-plain-text", "mailto:ann@example.com")}, kText | kLink},
        {"text that merely mentions an address",
         {pair("public.utf8-plain-text", "see https://example.com/")},
         kText},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readKinds(c.item, {}), c.kinds) << c.name;
    }
}

TEST(ItemContentsTest, ReadStringAndFileURL) {
    const Item item = {pair("public.utf8-plain-text", ""), pair("public.html", "<b>x</b>"),
                       pair("public.utf8-plain-text", "first text"),
                       pair("public.utf8-plain-text", "second text")};
    // The first public.utf8-plain-text pair with data wins, so the empty one before it and the
    // later one are passed over.
    EXPECT_EQ(readString(item), "first text");
    // public.plain-text is not read as a string.
    EXPECT_EQ(readString(Item{pair("public.plain-text", "other text type")}), std::nullopt);
    // Text in another encoding labelled UTF-8 is kept, its stray bytes replaced.
    EXPECT_EQ(readString(Item{pair("public.utf8-plain-text", "caf\xE9!")}), "caf\xEF\xBF\xBD!");

    struct Case {
        Item item;
        std::optional<std::string> url;
    };
    // A file URL comes from the first public.file-url pair with data. A trailing CR LF is trimmed
    // and a URL with a raw space is refused. One that is only CR LF is empty after trimming and
    // gives nothing.
    const std::vector<Case> cases = {
        {{pair("public.file-url", "file:///home/ann/a%20b.txt")}, "file:///home/ann/a%20b.txt"},
        {{pair("public.file-url", "file:///tmp/x\r\n")}, "file:///tmp/x"},
        {{pair("public.file-url", ""), pair("public.file-url", "file:///second")},
         "file:///second"},
        {{pair("public.file-url", "file:///with space")}, std::nullopt},
        {{pair("public.utf8-plain-text", "file:///not/a/file/url/pair")}, std::nullopt},
        {{pair("public.file-url", "\r\n")}, std::nullopt},
    };
    for (const auto& c : cases) {
        // front() labels the failure, so every case needs at least one pair.
        EXPECT_EQ(readFileURL(c.item), c.url) << c.item.front().type();
    }
}

TEST(ItemContentsTest, TextBasedItems) {
    struct Case {
        const char* name;
        Item item;
        bool textBased;
        bool textBasedTypes;
    };
    // An item is text-based when it has text data and no file URL with data. Judged by types
    // alone, any file-url type makes it not text-based, and the data class follows that type-based
    // answer.
    const std::vector<Case> cases = {
        {"plain text", {pair("public.utf8-plain-text", "t")}, true, true},
        {"HTML", {pair("public.html", "<b>")}, true, true},
        {"text without data", {pair("public.utf8-plain-text", "")}, false, true},
        {"image", {pair("public.png", "p")}, false, false},
        {"file with its name",
         {pair("public.utf8-plain-text", "a.txt"), pair("public.file-url", "file:///a.txt")},
         false,
         false},
        {"text with an empty file URL",
         {pair("public.utf8-plain-text", "a.txt"), pair("public.file-url", "")},
         true,
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isTextBasedItem(c.item), c.textBased) << c.name;
        std::vector<std::string> types;
        for (const auto& p : c.item) {
            types.push_back(p.type());
        }
        EXPECT_EQ(isTextBasedItemTypes(types), c.textBasedTypes) << c.name;
        EXPECT_EQ(dataClassOfItemTypes(types), c.textBasedTypes
                                                   ? std::type_index(typeid(Tern::Text))
                                                   : std::type_index(typeid(Tern::ClippingItem)))
            << c.name;
    }
}

TEST(ItemContentsTest, DistinctPairsAndDataLength) {
    const Item item = {pair("a", "1"), pair("", "no type"), pair("b", "22"), pair("a", "333")};
    DistinctTypesAndData distinct;
    // The first pair of each type is kept and the typeless pair skipped, so a holds 1, not 333.
    readDistinctTypesAndData(item, distinct);
    ASSERT_EQ(distinct.size(), 2u);
    EXPECT_EQ(stringViewOf(distinct.at("a").data()), "1");
    EXPECT_EQ(stringViewOf(distinct.at("b").data()), "22");
    // readDataLength sums every pair's data, the typeless one and the second a included: 1 + 7 + 2
    // + 3 = 13.
    EXPECT_EQ(readDataLength(item), 1u + 7u + 2u + 3u);
}

TEST(ItemContentsTest, SameContents) {
    const Item item = {pair("a", "1"), pair("b", "2")};
    // Same contents means the same pairs in the same order: reordering, a missing pair or an extra
    // pair, even with empty data, makes it false, and two empty items count as the same.
    EXPECT_TRUE(readIfSameContentsAs(item, item));
    EXPECT_TRUE(readIfSameContentsAs(item, Item{pair("a", "1"), pair("b", "2")}));
    EXPECT_FALSE(readIfSameContentsAs(item, Item{pair("b", "2"), pair("a", "1")}));
    EXPECT_FALSE(readIfSameContentsAs(item, Item{pair("a", "1")}));
    EXPECT_FALSE(readIfSameContentsAs(item, Item{pair("a", "1"), pair("b", "2"), pair("c", "")}));
    EXPECT_TRUE(readIfSameContentsAs(Item{}, Item{}));
}

TEST(ItemContentsTest, ApproximateSubset) {
    const Item richer = {pair("public.utf8-plain-text", "hello"), pair("public.html", "<b>hello"),
                         pair("public.html", "<i>later html"), pair("public.rtf", "{\\rtf")};
    struct Case {
        const char* name;
        Item item;
        bool subset;
    };
    // Each significant pair of the item must equal the first pair of its type in the richer item.
    // Later pairs of a type are never matched, insignificant pairs are ignored, and an item with
    // none is a subset of anything.
    const std::vector<Case> cases = {
        {"fewer types", {pair("public.utf8-plain-text", "hello")}, true},
        {"same types in another order",
         {pair("public.rtf", "{\\rtf"), pair("public.utf8-plain-text", "hello")},
         true},
        {"compared with the first pair of a type", {pair("public.html", "<b>hello")}, true},
        {"a later pair of a type does not count", {pair("public.html", "<i>later html")}, false},
        {"different data", {pair("public.utf8-plain-text", "hello!")}, false},
        {"a type the other lacks", {pair("public.png", "p")}, false},
        {"insignificant pairs do not count",
         {pair("public.utf8-plain-text", "hello"), pair("public.png", ""),
          pair("dyn.ah62d4rv4gk81g7d3ru", "serial"),
          pair("com.apple.traditional-mac-plain-text", "old")},
         true},
        {"nothing significant", {pair("public.png", "")}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readIfApproxSubsetOf(c.item, richer), c.subset) << c.name;
    }
    // The relation runs one way: the richer item has significant pairs the one-pair item lacks.
    EXPECT_FALSE(readIfApproxSubsetOf(richer, Item{pair("public.utf8-plain-text", "hello")}));
}

}  // namespace
}  // namespace Quillbox
