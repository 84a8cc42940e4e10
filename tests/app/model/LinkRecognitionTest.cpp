/*
 * Checks the link recognition functions through tables of cases. isLinkAddress decides whether a
 * whole string is an address, and readURLNameLink pairs a page name with plain text. makeLinkText
 * and linkTarget convert between a text-and-target pair and an attributed string, and readLink
 * chooses among an item's rich and plain text representations. decodeTestRichText is both the
 * decoder handed to readLink and the means of building some expected values; an empty decoder
 * limits readLink to plain text.
 */
#include "app/model/LinkRecognition.h"

#include "app/model/TestPairs.h"

#include <gtest/gtest.h>

namespace Quillbox {
namespace {

using Testing::decodeTestRichText;
using Testing::Item;
using Testing::pair;

using Attributes = Tern::AttributedString::Attributes;

// Builds the string a recognised link is expected to equal: one run whose "link" is the string
// target, with a blue foreground and underline colour and underline style 1.0, so equality also
// checks the styling.
Tern::AttributedString linkText(std::u16string text, std::string target) {
    return Tern::AttributedString(std::move(text),
                                  {{"link", std::move(target)},
                                   {"foregroundColor", Tern::Color{0, 0.5, 0.85, 1}},
                                   {"underlineColor", Tern::Color{0, 0.5, 0.85, 1}},
                                   {"underlineStyle", 1.0}});
}

TEST(LinkRecognitionTest, LinkAddresses) {
    struct Case {
        std::string text;
        bool link;
    };
    const std::vector<Case> cases = {
        {"mailto:name", true},
        {":mailtoname", false},
        {"mailtoname", false},
        {"a://name", true},
        {"://name", false},
        {"https://example.com/page", true},
        {"aim:goim?screenname=ann", true},
        {"im:ann", true},
        {"news:comp.lang.c", true},
        {"sip:ann@example.com", true},
        {"sms:+15551234", true},
        {"xmpp:ann@example.com", true},
        {"MAILTO:name", false},  // the schemes without slashes are matched exactly
        {"tel:+15551234", false},
        {"urn:isbn:0451450523", false},
        {"https://exa mple.com", false},
        {"see https://example.com", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The text is quoted in the failure message so the empty and space-bearing cases can be
        // told apart.
        EXPECT_EQ(isLinkAddress(c.text), c.link) << '"' << c.text << '"';
    }
}

// A link forms as soon as a non-blank name and non-empty plain text have both been seen, in either
// order, and later names are ignored. A name of spaces, tabs or newlines neither counts nor
// replaces an earlier one. Plain text with no data, or no plain text at all, gives no link.
TEST(LinkRecognitionTest, URLNameWithPlainText) {
    struct Case {
        const char* name;
        Item item;
        std::optional<LinkTextAndTarget> link;
    };
    const std::vector<Case> cases = {
        {"browser address field",
         {pair("public.utf8-plain-text", "https://example.com/"),
          pair("public.url-name", "Example Domain")},
         LinkTextAndTarget{"Example Domain", "https://example.com/"}},
        {"name first",
         {pair("public.url-name", "Example"), pair("public.utf8-plain-text", "https://e.com/")},
         LinkTextAndTarget{"Example", "https://e.com/"}},
        {"the link is taken as soon as both are known",
         {pair("public.url-name", "First"), pair("public.utf8-plain-text", "one"),
          pair("public.url-name", "Second")},
         LinkTextAndTarget{"First", "one"}},
        {"the latest name before the text",
         {pair("public.url-name", "First"), pair("public.url-name", "Second"),
          pair("public.utf8-plain-text", "two")},
         LinkTextAndTarget{"Second", "two"}},
        {"a blank name is not remembered",
         {pair("public.url-name", "Name"), pair("public.url-name", " \t\n"),
          pair("public.utf8-plain-text", "x")},
         LinkTextAndTarget{"Name", "x"}},
        {"only blank names",
         {pair("public.url-name", "  "), pair("public.utf8-plain-text", "x")},
         std::nullopt},
        {"no plain text", {pair("public.url-name", "Name")}, std::nullopt},
        {"plain text without data",
         {pair("public.url-name", "Name"), pair("public.utf8-plain-text", "")},
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readURLNameLink(c.item), c.link) << c.name;
    }
}

TEST(LinkRecognitionTest, LinkTextCarriesTargetColourAndUnderlineOverItsWholeRange) {
    // makeLinkText must give exactly one run equal to linkText's, and linkTarget must read the
    // same target back from it.
    const auto text = makeLinkText({"Example Domain", "https://example.com/"});
    EXPECT_EQ(text, linkText(u"Example Domain", "https://example.com/"));
    EXPECT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(linkTarget(text), "https://example.com/");
}

// Runs split by another attribute (bold) still count as one link. A partly linked text, two
// different targets, a "link" that is not a string (1.0) and the empty string all give no target.
TEST(LinkRecognitionTest, LinkTargetNeedsOneStringLinkOverAllOfTheText) {
    Tern::AttributedString spanningRuns(u"ab", {{"link", std::string("https://x.org/")}});
    spanningRuns.append(
        Tern::AttributedString(u"cd", {{"link", std::string("https://x.org/")}, {"bold", 1.0}}));
    EXPECT_EQ(linkTarget(spanningRuns), "https://x.org/");

    Tern::AttributedString partly(u"see ");
    partly.append(Tern::AttributedString(u"here", {{"link", std::string("https://x.org/")}}));
    EXPECT_EQ(linkTarget(partly), std::nullopt);

    Tern::AttributedString twoTargets(u"one", {{"link", std::string("https://one.org/")}});
    twoTargets.append(Tern::AttributedString(u"two", {{"link", std::string("https://two.org/")}}));
    EXPECT_EQ(linkTarget(twoTargets), std::nullopt);

    EXPECT_EQ(linkTarget(Tern::AttributedString(u"x", {{"link", 1.0}})), std::nullopt);
    EXPECT_EQ(linkTarget(Tern::AttributedString()), std::nullopt);
}

TEST(LinkRecognitionTest, ReadLinkOfItems) {
    // The expectation is the decoder's own result for the same input as the case that uses it, so
    // the test does not depend on the decoder's format.
    const Tern::AttributedString linkedRichText =
        *decodeTestRichText(pair("public.rtf", "link=https://example.com/page;Example page"));
    struct Case {
        const char* name;
        Item item;
        std::optional<Tern::AttributedString> link;
    };
    // readLink prefers flat RTFD to RTF and RTF to plain text, skipping a representation that
    // fails to decode ("bad") or decodes to empty text. Rich text linked throughout is returned as
    // decoded. Rich text whose characters are an address becomes a fresh linkText. Other rich text
    // gives no link without falling back. A page name with an address wins over the bare address,
    // and a percent-encoded address is kept as written for both text and target.
    const std::vector<Case> cases = {
        {"page name and address",
         {pair("public.utf8-plain-text", "https://example.com/"),
          pair("public.url-name", "Example")},
         linkText(u"Example", "https://example.com/")},
        {"address in plain text",
         {pair("public.utf8-plain-text", "https://example.com/caf%C3%A9")},
         linkText(u"https://example.com/caf%C3%A9", "https://example.com/caf%C3%A9")},
        {"plain text that is no address", {pair("public.utf8-plain-text", "hello")}, std::nullopt},
        {"address with surrounding space",
         {pair("public.utf8-plain-text", " https://example.com/")},
         std::nullopt},
        {"rich text linked all over is the link itself, with the whole address",
         {pair("public.rtf", "link=https://example.com/page;Example page"),
          pair("public.utf8-plain-text", "Example page")},
         linkedRichText},
        {"rich text whose characters are an address",
         {pair("public.rtf", "mailto:ann@example.com"), pair("public.utf8-plain-text", "other")},
         linkText(u"mailto:ann@example.com", "mailto:ann@example.com")},
        {"rich text wins over plain text",
         {pair("public.rtf", "not a link"), pair("public.utf8-plain-text", "https://example.com/")},
         std::nullopt},
        {"RTFD before RTF",
         {pair("public.rtf", "plain words"),
          pair("com.apple.flat-rtfd", "link=https://example.com/;Words")},
         *decodeTestRichText(pair("", "link=https://example.com/;Words"))},
        {"RTFD that does not decode falls back to RTF",
         {pair("com.apple.flat-rtfd", "bad"), pair("public.rtf", "https://example.com/")},
         linkText(u"https://example.com/", "https://example.com/")},
        {"rich text that does not decode falls back to plain text",
         {pair("public.rtf", "bad"), pair("public.utf8-plain-text", "https://example.com/")},
         linkText(u"https://example.com/", "https://example.com/")},
        {"empty rich text falls back to plain text",
         {pair("public.rtf", "link=x;"), pair("public.utf8-plain-text", "https://example.com/")},
         linkText(u"https://example.com/", "https://example.com/")},
        {"nothing textual", {pair("public.png", "https://example.com/")}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The case name is printed so a failing row in the table can be identified.
        EXPECT_EQ(readLink(c.item, decodeTestRichText), c.link) << c.name;
    }
}

// With an empty decoder, RTF is ignored completely: an item holding only RTF yields no link even
// when that RTF is an address.
TEST(LinkRecognitionTest, WithoutARichTextDecoderOnlyPlainTextCounts) {
    const Item item = {pair("public.rtf", "link=https://example.com/;Example"),
                       pair("public.utf8-plain-text", "https://example.com/")};
    EXPECT_EQ(readLink(item, {}), linkText(u"https://example.com/", "https://example.com/"));
    EXPECT_EQ(readLink(Item{pair("public.rtf", "https://example.com/")}, {}), std::nullopt);
}

}  // namespace
}  // namespace Quillbox
