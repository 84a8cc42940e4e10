/*
 * Tests replaceHTMLCharacterReferences against a generated table and against HTML5's numeric
 * rules. Also tests PageTitleScan in two modes: as a one-shot reader of a body's first title, and
 * as an incremental scanner that tells when a growing body already holds the whole title.
 */
#include <gtest/gtest.h>

#include "app/model/HTMLCharacterReferences.h"
#include "app/model/PageTitleScan.h"

namespace Quillbox::Testing {
namespace {

// One input and the exact string the decoder must turn it into.
struct ReferenceCase {
    const char* text;
    const char* expected;
};

// Every named reference and a range of numeric ones, with what Python's html.unescape makes of
// them (generate-html-character-reference-cases).
const ReferenceCase kReferenceCases[] = {
#include "app/model/HTMLCharacterReferenceCases.inc"
};

TEST(HTMLCharacterReferencesTest, AgreesWithAnIndependentDecoder) {
    for (const auto& c : kReferenceCases) {
        EXPECT_EQ(replaceHTMLCharacterReferences(c.text), c.expected) << c.text;
    }
}

// Zero, values past U+10FFFF, numbers too long for any integer and surrogates all become U+FFFD.
// Codes 0x80 to 0x9F are remapped as in the cases, but 0x81 is kept as it is. Incomplete
// references such as "&#" and "&#x;" stay as written.
TEST(HTMLCharacterReferencesTest, NumbersFollowTheHTML5Rules) {
    const std::vector<ReferenceCase> cases = {
        {"&#0;&#x0;", "\uFFFD\uFFFD"},
        {"&#1114112;&#x110000;", "\uFFFD\uFFFD"},
        {"&#99999999999999999999999999999999;", "\uFFFD"},
        {"&#xFFFFFFFFFFFFFFFFFFFFFFFF41;", "\uFFFD"},
        {"&#xD800;&#57343;", "\uFFFD\uFFFD"},
        {"&#x80;&#150;&#x9F;", "\u20AC\u2013\u0178"},
        {"&#x81;", "\u0081"},
        // Noncharacters and controls are kept, as HTML5 keeps them.
        {"&#xFFFF;&#1;", "\uFFFF\u0001"},
        {"&#x10FFFF;", "\U0010FFFF"},
        {"&#", "&#"},
        {"&#x;", "&#x;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replaceHTMLCharacterReferences(c.text), c.expected) << c.text;
    }
}

// The bare "<title>" tag is found in any letter case, and one with attributes is not. Only the
// first title counts. Leading white space is stripped but trailing is kept, and references are
// replaced. Empty or all-space titles, including no-break and em spaces, give nothing. Invalid
// UTF-8 anywhere in the body rejects it, except a sequence cut by the end when bodyCut is true.
TEST(PageTitleScanTest, TheFirstTitleIsReadAsThePageStatesIt) {
    struct Case {
        const char* what;
        std::string body;
        bool bodyCut;
        std::optional<std::string> title;
    };
    const std::vector<Case> cases = {
        {"capital letters, blanks, references",
         "<html><HEAD><TITLE>  \n Caf&eacute; &amp; &#x263A; </TITLE></HEAD>", false,
         "Caf\u00e9 & \u263A "},
        {"first title only", "<title>One</title><title>Two</title>", false, "One"},
        {"no end tag", "<title>\t Rest of the page\n", false, "Rest of the page\n"},
        {"empty", "<title></title>", false, std::nullopt},
        {"only white space", "<title> \u00a0\u2003\r\n</title>", false, std::nullopt},
        {"no title", "<html><body>Hello</body></html>", false, std::nullopt},
        {"title with attributes is not the literal tag", "<title lang=en>Hi</title>", false,
         std::nullopt},
        {"tag split by the end", "<titl", false, std::nullopt},
        {"not UTF-8", "<title>Caf\xe9</title>", false, std::nullopt},
        {"not UTF-8 after the title", "<title>Ok</title>\xff", false, std::nullopt},
        {"a character cut by the end of a cut body", "<title>Caf\xc3\xa9 \xe2\x98", true,
         "Caf\u00e9 "},
        {"the same when the body ended there", "<title>Caf\xc3\xa9 \xe2\x98", false, std::nullopt},
        {"surrogates encoded are not UTF-8", "<title>\xed\xa0\x80</title>", false, std::nullopt},
        {"overlong encodings are not UTF-8", "<title>\xc0\xaf</title>", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageTitleScan::title(c.body, c.bodyCut), c.title) << c.what;
    }
}

// The same scanner is fed ever longer prefixes and must report complete exactly from the end of
// the mixed-case "</tItLe>", which is where "</head>" begins. A scanner that has already seen any
// prefix must still report the full body complete.
TEST(PageTitleScanTest, AGrowingBodyIsCompleteOnceTheTitleEnds) {
    const std::string body = "<html><head><TiTlE>A page</tItLe></head><body>...";
    const auto end = body.find("</head>");
    // Fed byte by byte, as a slow server sends it, and in two halves of every size.
    PageTitleScan byteByByte;
    for (std::size_t length = 0; length <= body.size(); ++length) {
        EXPECT_EQ(byteByByte.isComplete(std::string_view(body).substr(0, length)), length >= end)
            << length;
    }
    for (std::size_t split = 0; split <= body.size(); ++split) {
        PageTitleScan halves;
        halves.isComplete(std::string_view(body).substr(0, split));
        EXPECT_TRUE(halves.isComplete(body)) << split;
    }
    EXPECT_FALSE(PageTitleScan().isComplete("<title>no end"));
    // A closing tag that comes before the opening tag does not complete the title.
    EXPECT_FALSE(PageTitleScan().isComplete("</title><title>"));
}

}  // namespace
}  // namespace Quillbox::Testing
