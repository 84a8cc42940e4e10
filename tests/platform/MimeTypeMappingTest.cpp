/*
 * Checks the table that relates MIME type names to pasteboard type names. Reading folds case,
 * charset parameters and old clipboard atoms onto one pasteboard type per kind of data, and keeps
 * unknown names verbatim. Writing names one preferred MIME type and lists, in order, every MIME
 * type to offer. Table-wide tests check round trips, that each mapping's MIME type is unique and
 * the MimeDataFormat that each carries, and that chooseMimeTypes keeps one offered MIME type per
 * pasteboard type.
 */
#include "platform/MimeTypeMapping.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Quillbox {
namespace {

using ::testing::ElementsAre;

struct ReadCase {
    const char* mimeType;
    const char* pasteboardType;
};

class MimeTypeReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MimeTypeReadTest, MapsToThePasteboardType) {
    EXPECT_EQ(pasteboardTypeForMimeType(GetParam().mimeType), GetParam().pasteboardType);
}

// A charset of utf-16 is kept verbatim, so only a UTF-8 charset, whether quoted, spaced or in
// either case, folds into the UTF-8 text type.
INSTANTIATE_TEST_SUITE_P(
    Table, MimeTypeReadTest,
    ::testing::Values(
        ReadCase{"text/plain;charset=utf-8", "public.utf8-plain-text"},
        ReadCase{"text/plain; charset=\"UTF-8\"", "public.utf8-plain-text"},
        ReadCase{"UTF8_STRING", "public.utf8-plain-text"},
        ReadCase{"text/plain", "public.utf8-plain-text"},
        ReadCase{"STRING", "public.utf8-plain-text"}, ReadCase{"TEXT", "public.utf8-plain-text"},
        ReadCase{"text/html", "public.html"}, ReadCase{"TEXT/HTML", "public.html"},
        ReadCase{"text/rtf", "public.rtf"}, ReadCase{"application/rtf", "public.rtf"},
        ReadCase{"image/png", "public.png"}, ReadCase{"image/tiff", "public.tiff"},
        ReadCase{"image/jpeg", "public.jpeg"}, ReadCase{"image/gif", "com.compuserve.gif"},
        ReadCase{"image/bmp", "com.microsoft.bmp"}, ReadCase{"image/x-MS-bmp", "com.microsoft.bmp"},
        ReadCase{"application/pdf", "com.adobe.pdf"}, ReadCase{"text/uri-list", "public.file-url"},
        ReadCase{"x-special/gnome-copied-files", "public.file-url"},
        ReadCase{"text/x-moz-url", "public.url"},
        // Unknown names are kept exactly, case included.
        ReadCase{"x-kde-passwordManagerHint", "x-kde-passwordManagerHint"},
        ReadCase{"application/x-Foo; v=1", "application/x-Foo; v=1"},
        ReadCase{"text/plain;charset=utf-16", "text/plain;charset=utf-16"},
        ReadCase{"com.quillbox.clipping", "com.quillbox.clipping"}));

struct WriteCase {
    const char* pasteboardType;
    const char* mimeType;
    // The MIME types a writer advertises, in the order given.
    std::vector<std::string> offered;
};

class MimeTypeWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(MimeTypeWriteTest, NamesAndOffersTheMimeTypes) {
    EXPECT_EQ(mimeTypeForPasteboardType(GetParam().pasteboardType), GetParam().mimeType);
    // The offered list is compared as a vector, so order matters; in every row its first entry is
    // the MIME type named for writing.
    EXPECT_EQ(mimeTypesOfferedForPasteboardType(GetParam().pasteboardType), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MimeTypeWriteTest,
    ::testing::Values(
        WriteCase{"public.utf8-plain-text",
                  "text/plain;charset=utf-8",
                  {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"}},
        WriteCase{"public.html", "text/html", {"text/html"}},
        WriteCase{"public.rtf", "text/rtf", {"text/rtf", "application/rtf"}},
        WriteCase{"public.png", "image/png", {"image/png"}},
        WriteCase{"public.tiff", "image/tiff", {"image/tiff"}},
        WriteCase{"public.jpeg", "image/jpeg", {"image/jpeg"}},
        WriteCase{"com.microsoft.bmp", "image/bmp", {"image/bmp"}},
        WriteCase{"com.adobe.pdf", "application/pdf", {"application/pdf"}},
        WriteCase{
            "public.file-url", "text/uri-list", {"text/uri-list", "x-special/gnome-copied-files"}},
        WriteCase{"public.url", "text/x-moz-url", {"text/x-moz-url"}},
        // Types without a MIME type keep their own names.
        WriteCase{"com.apple.webarchive", "com.apple.webarchive", {"com.apple.webarchive"}},
        WriteCase{"x-kde-passwordManagerHint",
                  "x-kde-passwordManagerHint",
                  {"x-kde-passwordManagerHint"}},
        WriteCase{"org.nspasteboard.ConcealedType",
                  "org.nspasteboard.ConcealedType",
                  {"org.nspasteboard.ConcealedType"}}));

// Several MIME types can read as one pasteboard type, so this requires only the preferred MIME
// type of each to read back to it.
TEST(MimeTypeMappingTest, EveryMappedPasteboardTypeRoundTrips) {
    for (const MimeTypeMapping& mapping : mimeTypeMappings()) {
        const std::string mimeType = mimeTypeForPasteboardType(mapping.pasteboardType);
        EXPECT_EQ(pasteboardTypeForMimeType(mimeType), mapping.pasteboardType) << mimeType;
    }
}

TEST(MimeTypeMappingTest, NoMimeTypeIsMappedTwiceAndEveryTypeOffersItsOwnMimeType) {
    std::set<std::string> seen;
    for (const MimeTypeMapping& mapping : mimeTypeMappings()) {
        // The lookup must return this very row, compared by address; the exact-string set
        // independently flags a MIME type listed twice.
        EXPECT_EQ(findMimeTypeMapping(mapping.mimeType), &mapping) << mapping.mimeType;
        EXPECT_TRUE(seen.insert(std::string(mapping.mimeType)).second) << mapping.mimeType;
        // The MIME type chosen for writing must belong to a row marked offeredWhenWriting.
        EXPECT_TRUE(findMimeTypeMapping(mimeTypeForPasteboardType(mapping.pasteboardType))
                        ->offeredWhenWriting)
            << mapping.pasteboardType;
    }
}

TEST(MimeTypeMappingTest, DataFormatsTellWhatToConvert) {
    // STRING carries Latin-1 and needs transcoding, while UTF8_STRING and images pass unchanged;
    // names the table lacks have no mapping at all.
    EXPECT_EQ(findMimeTypeMapping("STRING")->format, MimeDataFormat::Latin1Text);
    EXPECT_EQ(findMimeTypeMapping("UTF8_STRING")->format, MimeDataFormat::Same);
    EXPECT_EQ(findMimeTypeMapping("text/uri-list")->format, MimeDataFormat::UriList);
    EXPECT_EQ(findMimeTypeMapping("x-special/gnome-copied-files")->format,
              MimeDataFormat::GnomeCopiedFiles);
    EXPECT_EQ(findMimeTypeMapping("text/x-moz-url")->format, MimeDataFormat::MozUrl);
    EXPECT_EQ(findMimeTypeMapping("image/png")->format, MimeDataFormat::Same);
    EXPECT_EQ(findMimeTypeMapping("x-kde-passwordManagerHint"), nullptr);
}

struct ChoiceCase {
    const char* name;
    std::vector<std::string> offered;
    std::vector<MimeTypeChoice> chosen;
};

class ChooseMimeTypesTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseMimeTypesTest, PicksThePreferredMimeTypePerPasteboardType) {
    EXPECT_EQ(chooseMimeTypes(GetParam().offered), GetParam().chosen);
}

// Output follows the order in which each pasteboard type first appears in the offer, but the MIME
// type picked for it follows the table's preference. UTF8_STRING beats STRING even though STRING
// is offered first, and text/uri-list beats gnome-copied-files although listed second. Unmapped
// names such as TARGETS pass through as their own type. A raw "public.png" reads as the same
// pasteboard type as image/png, so it merges with it, the MIME type is chosen, and the repeated
// image/png collapses.
INSTANTIATE_TEST_SUITE_P(
    Table, ChooseMimeTypesTest,
    ::testing::Values(ChoiceCase{"Empty", {}, {}},
                      ChoiceCase{
                          "TextOfAnOldProgram",
                          {"TARGETS", "STRING", "UTF8_STRING", "TEXT"},
                          {{"TARGETS", "TARGETS"}, {"public.utf8-plain-text", "UTF8_STRING"}}},
                      ChoiceCase{"BrowserSelection",
                                 {"text/html", "text/plain", "text/plain;charset=utf-8",
                                  "UTF8_STRING", "x-kde-passwordManagerHint"},
                                 {{"public.html", "text/html"},
                                  {"public.utf8-plain-text", "text/plain;charset=utf-8"},
                                  {"x-kde-passwordManagerHint", "x-kde-passwordManagerHint"}}},
                      ChoiceCase{"FileManager",
                                 {"x-special/gnome-copied-files", "text/uri-list", "UTF8_STRING"},
                                 {{"public.file-url", "text/uri-list"},
                                  {"public.utf8-plain-text", "UTF8_STRING"}}},
                      ChoiceCase{"UnknownNameOfAKnownTypeLosesToItsMimeType",
                                 {"public.png", "image/png", "image/png"},
                                 {{"public.png", "image/png"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Quillbox
