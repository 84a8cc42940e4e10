// The items a transformer writes for stored items: the text steps and their order, which types
// each item keeps, and rich text kept through a transformation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "app/model/PasteboardTypes.h"
#include "app/model/TestPairs.h"
#include "app/transform/PasteboardContentsTransformer.h"
#include "tern/richtext/HTMLReader.h"
#include "tern/richtext/HTMLWriter.h"
#include "tern/richtext/RTFReader.h"
#include "tern/richtext/RTFWriter.h"
#include "tern/richtext/TextStyle.h"
#include "tern/text/UnicodeConversion.h"

namespace Quillbox::Testing {
namespace {

using ::testing::ElementsAre;
using Transformer = PasteboardContentsTransformer;
using Configure = std::function<void(Transformer&)>;

// The type every plain-text case reads and writes; the transformer's plain text appears under it,
// so each test checks its data there.
constexpr char kString[] = "public.utf8-plain-text";

std::string dataOf(const PasteboardItem& item, std::string_view type) {
    auto data = item.data(type);
    return data ? std::string(stringViewOf(*data)) : "<none>";
}

// Builds a fresh transformer for each call, so one case's settings never carry into the next; the
// configure callback runs before the item is transformed.
PasteboardItem transformed(const Configure& configure, const Item& item) {
    Transformer transformer;
    configure(transformer);
    return transformer.pasteboardItemTransformedFromItem(item);
}

// One plain-text case: the name labels failures, configure turns settings on, the input goes in
// under kString, and expected is the whole text that must come out.
struct TextCase {
    const char* name;
    Configure configure;
    std::string input;
    std::string expected;
};

TEST(TransformedItemsTest, EveryTransformationOfPlainText) {
    // Upper case writes the sharp s of "Straße" as two letters, so the output can be longer than
    // the input: "Straße x" gives "STRASSE X".
    const std::vector<TextCase> cases = {
        {"upper case", [](Transformer& t) { t.setMakesUppercase(true); }, "Stra\u00dfe x",
         "STRASSE X"},
        {"lower case", [](Transformer& t) { t.setMakesLowercase(true); }, "HeLLo", "hello"},
        {"capitalize", [](Transformer& t) { t.setCapitalizesWords(true); }, "hello WORLD-wide",
         "Hello World-wide"},
        {"single line", [](Transformer& t) { t.setMakesSingleLine(true); },
         "one\ntwo-\nthree \nfour\n", "one two-three four"},
        {"empty lines", [](Transformer& t) { t.setRemovesEmptyLines(true); }, "a\n\n   \nb\n",
         "a\nb\n"},
        {"empty lines, blank last line", [](Transformer& t) { t.setRemovesEmptyLines(true); },
         "a\r\n\r\n \t", "a\r\n"},
        {"strip all", [](Transformer& t) { t.setStripsAllWhitespaces(true); }, "a b\tc\nd", "abcd"},
        {"trim", [](Transformer& t) { t.setStripsSurroundingWhitespaces(true); }, " \n a b \t",
         "a b"},
        {"prefix and suffix with a tab and a line feed",
         [](Transformer& t) {
             // The prefix and suffix go in as they are, without trimming or folding their tab and
             // line feed, so "text" gives "\t> text\n--".
             t.setPrependsText(true);
             t.setPrefix("\t> ");
             t.setAppendsText(true);
             t.setSuffix("\n--");
         },
         "text", "\t> text\n--"},
        {"a prefix that is off",
         [](Transformer& t) {
             // A prefix is ignored while prepending stays off; only the uppercase step applies, so
             // "x" gives "X".
             t.setPrefix("> ");
             t.setMakesUppercase(true);
         },
         "x", "X"},
        // The order: case, single line, empty lines, strip all, trim, prefix, suffix. Each pair
        // below gives another result in the other order.
        {"case before the prefix",
         [](Transformer& t) {
             // The case change runs before the prefix, so the prefix keeps its lower case: "re:
             // X", not "RE: X".
             t.setMakesUppercase(true);
             t.setPrependsText(true);
             t.setPrefix("re: ");
         },
         "x", "re: X"},
        {"single line before empty lines",
         [](Transformer& t) {
             // Single line runs before empty-line removal; the expected "a b" pins that order for
             // a blank middle line.
             t.setMakesSingleLine(true);
             t.setRemovesEmptyLines(true);
         },
         "a\n \nb", "a b"},
        {"trim before prefix and suffix",
         [](Transformer& t) {
             // Trimming runs before the prefix and suffix are added, so their own spaces survive:
             // "  x  " gives " [x] ".
             t.setStripsSurroundingWhitespaces(true);
             t.setPrependsText(true);
             t.setPrefix(" [");
             t.setAppendsText(true);
             t.setSuffix("] ");
         },
         "  x  ", " [x] "},
        {"strip all before the suffix",
         [](Transformer& t) {
             // Stripping all whitespace runs before the suffix is added, so the suffix keeps its
             // leading space: "a b" gives "ab end".
             t.setStripsAllWhitespaces(true);
             t.setAppendsText(true);
             t.setSuffix(" end");
         },
         "a b", "ab end"},
        {"everything to nothing leaves empty text",
         [](Transformer& t) { t.setStripsSurroundingWhitespaces(true); }, " \n\t ", ""},
        {"plain text mode with another transformation",
         [](Transformer& t) {
             // Plain text mode on an item that is already plain text leaves only the lowercase
             // step to show: "ABC" gives "abc".
             t.setStripsTextFormats(true);
             t.setMakesLowercase(true);
         },
         "ABC", "abc"},
    };
    // Each case feeds an item with a single plain-text pair, and every check streams the case
    // name, so a failing row can be told apart.
    for (const TextCase& c : cases) {
        const PasteboardItem item = transformed(c.configure, {pair(kString, c.input)});
        EXPECT_THAT(item.types(), ElementsAre(kString)) << c.name;
        EXPECT_EQ(dataOf(item, kString), c.expected) << c.name;
    }
}

// Builds two runs, a bold 13-point Helvetica "Bold words, " and a blue link "a link", so a round
// trip has to keep fonts, colours and links on separate ranges.
Tern::AttributedString styledText() {
    Tern::TextStyle bold;
    bold.bold = true;
    bold.fontName = "Helvetica";
    bold.fontSize = 13;
    Tern::TextStyle link;
    link.link = "https://example.org/";
    link.foregroundColor = Tern::Color{0, 0, 1, 1};
    Tern::AttributedString text(u"Bold words, ", bold.attributes());
    text.append(Tern::AttributedString(u"a link", link.attributes()));
    return text;
}

// Computes the expected rich result: each run's UTF-16 units are uppercased with std::toupper,
// which is enough for the ASCII text of styledText(), and re-appended with that run's attributes,
// so run boundaries and attributes stay unchanged.
Tern::AttributedString uppercased(const Tern::AttributedString& text) {
    Tern::AttributedString result;
    for (const auto& run : text.runs()) {
        std::u16string characters = text.string().substr(run.location, run.length);
        for (auto& character : characters) {
            character = static_cast<char16_t>(std::toupper(character));
        }
        result.append(characters, run.attributes);
    }
    return result;
}

// Either rich source, RTF or HTML, must come out as RTF, HTML and plain text, all uppercased. The
// item's own plain text "ignored" is replaced by text taken from the rich text.
TEST(TransformedItemsTest, RichTextKeepsItsAttributesThroughATransformation) {
    const auto text = styledText();
    const Configure uppercase = [](Transformer& t) { t.setMakesUppercase(true); };
    // Two sources, one for each rich type, and each carries a plain text that must not survive.
    const std::vector<Item> sources = {
        {pair(PasteboardType::kRTF, Tern::RTFWriter::write(text)), pair(kString, "ignored")},
        // Browsers on Linux offer HTML only.
        {pair(PasteboardType::kHTML, Tern::HTMLWriter::write(text)), pair(kString, "ignored")},
    };
    for (const Item& source : sources) {
        const PasteboardItem item = transformed(uppercase, source);
        // The written types come in a fixed order, RTF then HTML then plain text, whichever rich
        // type came in.
        EXPECT_THAT(item.types(),
                    ElementsAre(PasteboardType::kRTF, PasteboardType::kHTML, kString));
        EXPECT_EQ(dataOf(item, kString), "BOLD WORDS, A LINK");
        // Reading the written RTF and HTML back must give the same runs and attributes as
        // uppercasing the source text directly.
        EXPECT_EQ(Tern::RTFReader::read(dataOf(item, PasteboardType::kRTF)), uppercased(text));
        EXPECT_EQ(Tern::HTMLReader::read(dataOf(item, PasteboardType::kHTML)), uppercased(text));
    }
}

struct TypesCase {
    const char* name;
    Configure configure;
    Item item;
    std::vector<std::string> types;
    std::string text;  // of the plain text type
};

TEST(TransformedItemsTest, TheTypesEachItemKeeps) {
    const Configure none = [](Transformer&) {};
    const Configure plainTextMode = [](Transformer& t) { t.setStripsTextFormats(true); };
    const Configure uppercase = [](Transformer& t) { t.setMakesUppercase(true); };
    // An item with RTF, two office types and two plain-text types; the cases show which of them
    // each setting keeps.
    const Item rich = {pair(PasteboardType::kRTF, Tern::RTFWriter::write(styledText())),
                       pair(PasteboardType::kMicrosoftDataObject, "office"),
                       pair("com.onenote.internal", "note"), pair(kString, "Own plain text"),
                       pair(PasteboardType::kLegacyText, "Own plain text")};
    // With nothing on, only the office types go. Plain text mode alone keeps both plain types, and
    // adding a transformation leaves kString alone. Non-text items keep their types apart from the
    // office one, and undecodable RTF falls back to the plain text.
    const std::vector<TypesCase> cases = {
        {"nothing on: only the office types go",
         none,
         rich,
         {PasteboardType::kRTF, kString, PasteboardType::kLegacyText},
         "Own plain text"},
        {"prepending an empty prefix is nothing",
         [](Transformer& t) { t.setPrependsText(true); },
         rich,
         {PasteboardType::kRTF, kString, PasteboardType::kLegacyText},
         "Own plain text"},
        {"plain text alone keeps the item's own plain text",
         plainTextMode,
         rich,
         {kString, PasteboardType::kLegacyText},
         "Own plain text"},
        {"plain text with a transformation writes the transformed plain text only",
         [](Transformer& t) {
             // The lowercased text comes from the RTF's characters, not from "Own plain text", and
             // the legacy type is dropped.
             t.setStripsTextFormats(true);
             t.setMakesLowercase(true);
         },
         rich,
         {kString},
         "bold words, a link"},
        {"an image is no text: it keeps its types",
         uppercase,
         {pair("public.png", "png"), pair(kString, "caption"),
          pair("public.file-url", "file:///x.png"), pair(PasteboardType::kMicrosoftDataObject)},
         {"public.png", kString, "public.file-url"},
         "caption"},
        {"text that cannot be read is written as it is",
         uppercase,
         {pair("public.utf16-plain-text", "?"), pair(PasteboardType::kMicrosoftDataObject, "x")},
         {"public.utf16-plain-text"},
         "<none>"},
        {"rich text that does not decode falls back to the plain text",
         uppercase,
         {pair(PasteboardType::kRTF, "not rtf"), pair(kString, "plain")},
         {kString},
         "PLAIN"},
    };
    // Compares the whole types vector, so both the order and any extra type fail the check.
    for (const TypesCase& c : cases) {
        const PasteboardItem item = transformed(c.configure, c.item);
        EXPECT_EQ(item.types(), c.types) << c.name;
        EXPECT_EQ(dataOf(item, kString), c.text) << c.name;
    }
}

TEST(TransformedItemsTest, TransformedTextLeavesOutTheTypesToAvoidReading) {
    // The constructor takes types to avoid reading; with HTML listed, the written item has RTF and
    // plain text but no HTML, unlike the three types of the rich-text test.
    Transformer transformer({PasteboardType::kHTML});
    transformer.setMakesUppercase(true);
    const Item rich = {pair(PasteboardType::kRTF, Tern::RTFWriter::write(styledText()))};
    const PasteboardItem item = transformer.pasteboardItemTransformedFromItem(rich);
    EXPECT_THAT(item.types(), ElementsAre(PasteboardType::kRTF, kString));
}

// Transforms every item of one clipping in order; the image passes through with its data unchanged
// between the two text items.
TEST(TransformedItemsTest, EveryItemOfAClippingIsTransformed) {
    Transformer transformer;
    transformer.setMakesUppercase(true);
    const std::vector<Item> items = {
        {pair(kString, "one")}, {pair("public.png", "png")}, {pair(kString, "two")}};
    // Each item through wrapperOf gets one written item, in the same order.
    const auto written = transformer.pasteboardItemsTransformedFromItems(wrapperOf(items));
    // ASSERT stops the test before indexing when the count is wrong.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(dataOf(written[0], kString), "ONE");
    EXPECT_EQ(dataOf(written[1], "public.png"), "png");
    EXPECT_EQ(dataOf(written[2], kString), "TWO");
}

}  // namespace
}  // namespace Quillbox::Testing
