/*
 * Checks how a web archive's main-resource address is read, both from raw property-list bytes and
 * from an item's type-and-data pairs. The helpers build an archive as a dictionary holding the
 * main resource under WebMainResource, serialized as binary or XML. readWebURL is then tried on
 * one item's pairs and on a list of items.
 */
#include <gtest/gtest.h>

#include "app/model/ItemContents.h"
#include "app/model/ItemsWrapperContents.h"
#include "app/model/PasteboardTypes.h"
#include "app/model/PropertyListFixtures.h"
#include "app/model/WebArch.h"

namespace Quillbox::Testing {
namespace {

std::vector<std::uint8_t> webArchive(plist_t mainResource, bool binary = true) {
    return plistBytes(plistDict({{"WebMainResource", mainResource}}), binary);
}

std::vector<std::uint8_t> webArchiveOf(const char* url, bool binary = true) {
    return webArchive(plistDict({{"WebResourceURL", plist_new_string(url)},
                                 {"WebResourceMIMEType", plist_new_string("text/html")}}),
                      binary);
}

PasteboardContentsItemTypeAndData pair(const char* type, std::vector<std::uint8_t> data) {
    return PasteboardContentsItemTypeAndData(type, std::move(data));
}

TEST(WebArchTest, TheMainResourceAddressIsReadFromEitherFormat) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        std::optional<std::string> url;
    };
    // Every malformed shape, at any level, gives no address rather than an error, and a string
    // that is no URL is refused as well.
    const std::vector<Case> cases = {
        {"binary", webArchiveOf("https://example.org/a?b=c"), "https://example.org/a?b=c"},
        {"XML", webArchiveOf("https://example.org/", false), "https://example.org/"},
        {"no main resource", plistBytes(plistDict({{"WebSubresources", plist_new_array()}})), {}},
        {"main resource without address", webArchive(plistDict({})), {}},
        {"address not a string",
         webArchive(plistDict({{"WebResourceURL", plist_new_uint(1)}})),
         {}},
        {"address not a URL", webArchiveOf("not a url"), {}},
        {"main resource not a dictionary", webArchive(plist_new_string("x")), {}},
        {"top level not a dictionary", plistBytes(plist_new_array()), {}},
        {"not a property list", {'<', 'h', 't', 'm', 'l', '>'}, {}},
    };
    for (const auto& c : cases) {
        const auto resource = WebArch(c.data).mainResource();
        // mainResource() and url() are both optional, so a missing resource and a missing address
        // both compare as nullopt.
        EXPECT_EQ(resource ? resource->url() : std::nullopt, c.url) << c.what;
    }
}

TEST(WebArchTest, OnlyTheFirstWebArchiveOfAnItemIsRead) {
    // The string pair is skipped as another type, and the first web-archive pair has no address;
    // its failure hides the sound second archive instead of falling through to it.
    const std::vector<PasteboardContentsItemTypeAndData> brokenFirst = {
        pair(PasteboardType::kString, {'x'}),
        pair(PasteboardType::kWebArchive, webArchive(plistDict({}))),
        pair(PasteboardType::kWebArchive, webArchiveOf("https://example.org/second")),
    };
    EXPECT_EQ(readWebURL(brokenFirst), std::nullopt);
    const std::vector<PasteboardContentsItemTypeAndData> soundFirst = {
        pair(PasteboardType::kWebArchive, webArchiveOf("https://example.org/first")),
        pair(PasteboardType::kWebArchive, webArchiveOf("https://example.org/second")),
    };
    EXPECT_EQ(readWebURL(soundFirst), "https://example.org/first");
    // Across items the first item that has an address answers.
    const std::vector<PasteboardContentsItemPairs> items = {brokenFirst, soundFirst};
    // brokenFirst comes first in the list, so here a failed item is passed over, unlike a failed
    // archive within one item.
    EXPECT_EQ(readWebURL(items), "https://example.org/first");
}

}  // namespace
}  // namespace Quillbox::Testing
