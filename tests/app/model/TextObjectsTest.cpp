// Text objects and stored clippings: which pair gives an item's rich text, replacing a clipping's
// text, and the items a wrapper writes with and without a transformer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/model/ClippingStoreFixture.h"
#include "app/model/ItemContents.h"
#include "app/model/RichTextDecoding.h"
#include "app/model/TestPairs.h"
#include "app/transform/PasteboardContentsTransformer.h"
#include "tern/richtext/HTMLReader.h"
#include "tern/richtext/RTFReader.h"
#include "tern/richtext/RTFWriter.h"
#include "tern/text/PlainText.h"
#include "tern/text/RichText.h"

namespace Quillbox::Testing {
namespace {

using Tern::AttributedString;
using ::testing::ElementsAre;

// Used both to build rich text and to check that the bold run survives reading and rewriting.
const AttributedString::Attributes kBold = {{"bold", 1.0}};

std::string dataOf(const PasteboardItem& item, std::string_view type) {
    auto data = item.data(type);
    return data ? std::string(stringViewOf(*data)) : "<none>";
}

TEST(RichTextSourcesTest, RTFThenHTMLAndHTMLNeverForTheStoredValues) {
    const std::string rtf = Tern::RTFWriter::write(AttributedString(u"from rtf", kBold));
    const std::string html = "<b>from html</b>";
    struct Case {
        Item item;
        std::optional<std::u16string> richText;
        std::optional<std::u16string> attributedString;
    };
    // The cases set the order. RTF wins over HTML, and undecodable RTF falls back to HTML. HTML
    // gives rich text but never the attributed string, which only RTF supplies. Empty HTML, or a
    // plain string alone, gives neither.
    const Case cases[] = {
        {{pair(PasteboardType::kHTML, html), pair(PasteboardType::kRTF, rtf)},
         u"from rtf",
         u"from rtf"},
        {{pair(PasteboardType::kHTML, html), pair(PasteboardType::kString, "plain")},
         u"from html",
         std::nullopt},
        {{pair(PasteboardType::kRTF, "not rtf"), pair(PasteboardType::kHTML, html)},
         u"from html",
         std::nullopt},
        {{pair(PasteboardType::kHTML)}, std::nullopt, std::nullopt},
        {{pair(PasteboardType::kString, "plain")}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto rich = readRichText(c.item, decodeRichText);
        EXPECT_EQ(rich ? std::optional(rich->string()) : std::nullopt, c.richText);
        // The bold attribute is checked only when rich text was both expected and found, to prove
        // that the attributes were decoded and not just the characters.
        if (rich && c.richText) {
            EXPECT_EQ(rich->attributesAt(0).count("bold"), 1u);
        }
        const auto attributed = readAttributedString(c.item, decodeRichText);
        EXPECT_EQ(attributed ? std::optional(attributed->string()) : std::nullopt,
                  c.attributedString);
    }
}

class TextObjectsTest : public ClippingStoreFixture {};

TEST_F(TextObjectsTest, ReplacingTheTextRewritesTheFirstTextItemAndItsDerivedValues) {
    // The text to replace is in the first item that has a string, the second of three. The PNG
    // item before it and the later text item must stay as they were.
    auto contents = PasteboardContents::createWithItems(
        {pasteboardItem({{"public.png", "png"}}),
         pasteboardItem({{PasteboardType::kString, "old text"},
                         {PasteboardType::kMicrosoftDataObject, "office"}}),
         pasteboardItem({{PasteboardType::kString, "second text"}})},
        *context, dateFromSecondsSince1970(0));
    const auto oldChecksum = contents->itemsWrapper()->crc64();
    contents->itemsWrapper()->replaceTextWithText(
        Tern::RichText(AttributedString(u"new text", kBold)));
    // The object is released before the store is opened again, so the checks read what was saved.
    contents.reset();
    open();  // replaceTextWithText saved

    auto reopened = context->fetch<PasteboardContents>({.entityName = EntityName::kContents});
    ASSERT_EQ(reopened.size(), 1u);
    auto wrapper = reopened.front()->itemsWrapper();
    EXPECT_EQ(wrapper->string(), "new text");
    EXPECT_NE(wrapper->crc64(), oldChecksum);
    // The stored checksum must match one computed from the new items, not merely differ from the
    // old one.
    EXPECT_EQ(wrapper->crc64(), wrapper->computeCRC64());
    const auto items = wrapper->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->typesAndData().at(0).type(), "public.png");
    const auto& pairs = items[1]->typesAndData();
    // The rewritten item holds exactly RTF, HTML and plain string, in that order; its
    // kMicrosoftDataObject pair is gone.
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].type(), PasteboardType::kRTF);
    EXPECT_EQ(Tern::RTFReader::read(stringViewOf(pairs[0].data())),
              AttributedString(u"new text", kBold));
    EXPECT_EQ(pairs[1].type(), PasteboardType::kHTML);
    EXPECT_EQ(Tern::HTMLReader::read(stringViewOf(pairs[1].data())),
              AttributedString(u"new text", kBold));
    EXPECT_EQ(pairs[2].type(), PasteboardType::kString);
    EXPECT_EQ(stringViewOf(pairs[2].data()), "new text");
    EXPECT_EQ(stringViewOf(items[2]->typesAndData().at(0).data()), "second text");
}

TEST_F(TextObjectsTest, ReplacingTheTextOfAClippingWithoutTextChangesNothing) {
    PasteboardContents::createWithItems({pasteboardItem({{"public.png", "png"}})}, *context,
                                        dateFromSecondsSince1970(0));
    reopen();
    auto wrapper = context->fetch<PasteboardContents>({.entityName = EntityName::kContents})
                       .front()
                       ->itemsWrapper();
    const auto checksum = wrapper->crc64();
    wrapper->replaceTextWithText(Tern::PlainText(u"text"));
    // With no text item to replace, the call must neither dirty the context nor change the
    // checksum.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(wrapper->crc64(), checksum);
}

TEST_F(TextObjectsTest, AWrapperWritesItsItemsThroughATransformerOrAsTheyAre) {
    PasteboardContents::createWithItems(
        {pasteboardItem(
            {{PasteboardType::kString, "text"}, {PasteboardType::kMicrosoftDataObject, "office"}})},
        *context, dateFromSecondsSince1970(0));
    reopen();
    auto wrapper = context->fetch<PasteboardContents>({.entityName = EntityName::kContents})
                       .front()
                       ->itemsWrapper();

    // With no transformer, the items come out as stored, with both types in their stored order.
    const auto own = wrapper->pasteboardItemsByTransformer(nullptr);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_THAT(own[0].types(),
                ElementsAre(PasteboardType::kString, PasteboardType::kMicrosoftDataObject));

    PasteboardContentsTransformer transformer;
    transformer.setMakesUppercase(true);
    const auto transformed = wrapper->pasteboardItemsByTransformer(&transformer);
    ASSERT_EQ(transformed.size(), 1u);
    // The uppercasing transformer writes only the string type, uppercased, and drops the
    // kMicrosoftDataObject pair.
    EXPECT_THAT(transformed[0].types(), ElementsAre(PasteboardType::kString));
    EXPECT_EQ(dataOf(transformed[0], PasteboardType::kString), "TEXT");
}

}  // namespace
}  // namespace Quillbox::Testing
