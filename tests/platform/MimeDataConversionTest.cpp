/*
 * Checks the byte conversions between clipboard MIME payloads and pasteboard data, chosen by
 * MimeDataFormat. Same passes bytes through, Latin1Text and MozUrl transcode text to and from
 * UTF-8, and the URI-list formats split or join one URI per entry. It also checks that isFileUri
 * matches the file scheme without regard to case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/MimeDataConversion.h"

namespace Quillbox {
namespace {

using ::testing::ElementsAre;
using enum MimeDataFormat;

// Building from ints lets a case mix characters with values above 127 without writing escape
// sequences.
ByteArray bytes(std::initializer_list<int> values) {
    ByteArray out;
    for (const int value : values) {
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return out;
}

TEST(MimeDataConversionTest, TextIsReadAndWrittenInTheEncodingOfItsMimeType) {
    const struct {
        MimeDataFormat format;
        ByteArray mime;
        std::string pasteboard;
    } cases[] = {
        {Same, byteArrayFromString("caf\xC3\xA9"), "caf\xC3\xA9"},
        {Latin1Text, bytes({'c', 'a', 'f', 0xE9}), "caf\xC3\xA9"},
        // Little-endian without a byte-order mark; the title after the line break is dropped.
        {MozUrl, bytes({'h', 0, ':', 0, '/', 0, 0xE9, 0, '\n', 0, 'T', 0}), "h:/\xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringViewOf(pasteboardDataFromMime(c.format, c.mime)), c.pasteboard);
    }
    EXPECT_EQ(mimeDataForPasteboardData(Latin1Text, byteArrayFromString("\xC3\xA9\xE2\x82\xAC")),
              bytes({0xE9, '?'}))
        << "a character beyond Latin-1 becomes a question mark";
    const ByteArray emoji = byteArrayFromString("a\xF0\x9F\x98\x80");
    EXPECT_EQ(pasteboardDataFromMime(MozUrl, mimeDataForPasteboardData(MozUrl, emoji)), emoji)
        << "a character outside the basic plane survives UTF-16 as a surrogate pair";
    EXPECT_EQ(stringViewOf(pasteboardDataFromMime(MozUrl, bytes({0xFE, 0xFF, 0, 'x', 0xD8, 0x00}))),
              "x\xEF\xBF\xBD")
        << "a big-endian mark is honoured, and a lone surrogate is replaced";
    // 'a' passes through, while 0xFF and the truncated lead byte 0xC3 each become their own '?'.
    EXPECT_EQ(stringViewOf(mimeDataForPasteboardData(Latin1Text, bytes({'a', 0xFF, 0xC3}))), "a??")
        << "malformed UTF-8 never passes through as raw bytes";
}

TEST(MimeDataConversionTest, UriListsAreSplitIntoOneUriEach) {
    // Comment lines starting with '#' and blank lines are skipped, a last line without a
    // terminator still counts, and percent-escapes are left encoded.
    EXPECT_THAT(urisFromMime(UriList, byteArrayFromString("# a comment\r\nfile:///a%20b\r\n\r\n"
                                                          "https://example.org/\r\nfile:///c")),
                ElementsAre("file:///a%20b", "https://example.org/", "file:///c"));
    // The first line of this format is an operation word rather than a URI, so "cut" is dropped;
    // writing always puts "copy" there, as the next lines show.
    EXPECT_THAT(urisFromMime(GnomeCopiedFiles, byteArrayFromString("cut\nfile:///a\nfile:///b")),
                ElementsAre("file:///a", "file:///b"));
    EXPECT_THAT(urisFromMime(UriList, byteArrayFromString("")), ElementsAre());

    const std::vector<std::string> uris = {"file:///a", "http://b/"};
    // The uri-list format ends every line with CRLF, the last one included; the copied-files
    // format uses bare newlines with no trailing one.
    EXPECT_EQ(stringViewOf(mimeDataForUris(UriList, uris)), "file:///a\r\nhttp://b/\r\n");
    EXPECT_EQ(stringViewOf(mimeDataForUris(GnomeCopiedFiles, uris)), "copy\nfile:///a\nhttp://b/");
    // One URI must survive writing and reading in each format that carries URIs.
    for (const MimeDataFormat format : {UriList, GnomeCopiedFiles, MozUrl}) {
        const std::vector<std::string> one = {"file:///x"};
        EXPECT_EQ(urisFromMime(format, mimeDataForUris(format, one)), one);
    }
}

TEST(MimeDataConversionTest, OnlyTheFileSchemeNamesAFile) {
    EXPECT_TRUE(isFileUri("file:///home/a"));
    EXPECT_TRUE(isFileUri("FILE:///home/a"));
    // A "file:" appearing later in the text does not count; only the leading scheme does.
    EXPECT_FALSE(isFileUri("https://example.org/file:"));
    EXPECT_FALSE(isFileUri("fil"));
}

}  // namespace
}  // namespace Quillbox
