/*
 * Checks the value type that pairs a pasteboard type string with its data bytes, built here mostly
 * through the Testing::pair helper. The tests cover empty and absent data, copies sharing one data
 * object, the kind bits and image tests derived from each type, the 64-bit checksum and how it is
 * added to a seed, and equality of contents.
 */
#include "app/model/PasteboardContentsItemTypeAndData.h"

#include "app/model/ContentKinds.h"
#include "app/model/TestPairs.h"

#include <gtest/gtest.h>

namespace Quillbox {
namespace {

using Testing::pair;

TEST(PasteboardContentsItemTypeAndDataTest, AbsentDataIsEmptyData) {
    // A null data argument behaves like empty data: zero length, a zero checksum, and not a string
    // even under the UTF-8 text type.
    const PasteboardContentsItemTypeAndData absent("public.utf8-plain-text", nullptr);
    EXPECT_TRUE(absent.data().empty());
    EXPECT_EQ(absent.dataLength(), 0u);
    EXPECT_EQ(absent.crc64(), 0u);
    EXPECT_FALSE(absent.isString());
    // The comparison is checked in both directions, because a null-data pair must equal an
    // empty-data pair whichever side calls.
    EXPECT_TRUE(absent.readIfSameContentsAs(pair("public.utf8-plain-text", "")));
    EXPECT_TRUE(pair("public.utf8-plain-text", "").readIfSameContentsAs(absent));
}

TEST(PasteboardContentsItemTypeAndDataTest, CopiesShareTheirData) {
    const auto original = pair("public.png", "image bytes");
    const auto copy = original;
    // Equal addresses show that copying a pair shares the data object rather than duplicating the
    // bytes.
    EXPECT_EQ(&copy.data(), &original.data());
    EXPECT_TRUE(copy.readIfSameContentsAs(original));
}

TEST(PasteboardContentsItemTypeAndDataTest, PairTestsAndKinds) {
    struct Case {
        std::string type;
        std::string data;
        std::uint64_t kinds;
        bool image;
        bool quasiImage;
    };
    using namespace ContentKind;
    // Empty data gives no kind bits and fails the image test for every type except
    // com.microsoft.DataObject, which reports its kind even when empty.
    const std::vector<Case> cases = {
        {"public.utf8-plain-text", "hello", kText, false, false},
        {"public.utf8-plain-text", "", 0, false, false},
        {"public.rtf", "{\\rtf1 x}", kText, false, false},
        {"com.apple.flat-rtfd", "rtfd", kText, false, false},
        {"public.rtf", "", 0, false, false},
        // Other text types are not the platform's string type.
        {"public.plain-text", "hello", 0, false, false},
        {"com.apple.icns", "icns", kIcon, true, false},
        {"com.apple.icns", "", 0, false, false},
        {"public.file-url", "file:///tmp/a", kFileURL, false, false},
        {"public.file-url", "", 0, false, false},
        {"com.microsoft.DataObject", "", kMicrosoftDataObject, false, false},
        {"com.microsoft.DataObject", "x", kMicrosoftDataObject, false, false},
        {"com.apple.webarchive", "archive", kWebArchive, false, false},
        {"com.apple.webarchive", "", 0, false, false},
        {"com.apple.flexo.proFFPasteboardUTI", "fcp", kFinalCutProData, false, false},
        {"public.png", "png", 0, true, false},
        {"public.png", "", 0, false, false},
        {"com.adobe.pdf", "%PDF", 0, false, true},
        {"com.apple.pict", "pict", 0, false, true},
        {"dyn.ah62d4rv4gk8zavcgea", "pdf", 0, false, true},
        {"com.example.unknown", "data", 0, false, false},
    };
    for (const auto& c : cases) {
        const auto p = pair(c.type, c.data);
        // Each failure message prints the type and the quoted data, so the failing row can be
        // found.
        EXPECT_EQ(p.readKinds(), c.kinds) << c.type << " \"" << c.data << '"';
        EXPECT_EQ(p.isImage(), c.image) << c.type << " \"" << c.data << '"';
        EXPECT_EQ(p.isQuasiImage(), c.quasiImage) << c.type << " \"" << c.data << '"';
    }
}

TEST(PasteboardContentsItemTypeAndDataTest, ChecksumOfTheDataAddedToTheSeed) {
    EXPECT_EQ(pair("public.utf8-plain-text", "abc").crc64(), 0x4431BB39B27363A7u);
    EXPECT_EQ(pair("any.type", "123456789").crc64(), 0xE9C6D914C4B8D9CAu);
    // Empty data has a checksum of zero, the same as the null-data case above.
    EXPECT_EQ(pair("any.type", "").crc64(), 0u);
    // The sum wraps around modulo 2^64.
    EXPECT_EQ(pair("t", "abc").computeCRC64WithSeed(0xC000000000000000),
              0xC000000000000000 + 0x4431BB39B27363A7u);
    // Here the addition overflows: 0x2000000000000000 + 0xE9C6D914C4B8D9CA = 0x109C6D914C4B8D9CA,
    // and dropping the carry past 64 bits leaves 0x09C6D914C4B8D9CA.
    EXPECT_EQ(pair("t", "123456789").computeCRC64WithSeed(0x2000000000000000), 0x09C6D914C4B8D9CAu);
}

TEST(PasteboardContentsItemTypeAndDataTest, SameContentsNeedsTheSameTypeAndBytes) {
    struct Case {
        PasteboardContentsItemTypeAndData a;
        PasteboardContentsItemTypeAndData b;
        bool same;
    };
    // The type strings are compared exactly, an empty type included, and the data is compared by
    // both length and bytes, so a one-byte prefix ("abc" against "abcd") does not match.
    const std::vector<Case> cases = {
        {pair("public.png", "abc"), pair("public.png", "abc"), true},
        {pair("public.png", "abc"), pair("public.png", "abd"), false},
        {pair("public.png", "abc"), pair("public.png", "abcd"), false},
        {pair("public.png", "abc"), pair("public.tiff", "abc"), false},
        {pair("public.png", ""), pair("public.png", ""), true},
        {pair("", "abc"), pair("", "abc"), true},
        {pair("", "abc"), pair("x", "abc"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.readIfSameContentsAs(c.b), c.same)
            << c.a.type() << '/' << c.b.type() << " data lengths " << c.a.dataLength() << '/'
            << c.b.dataLength();
    }
}

}  // namespace
}  // namespace Quillbox
