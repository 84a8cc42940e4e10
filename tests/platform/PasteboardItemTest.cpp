/*
 * Checks PasteboardItem, which maps type names to data in the order the types were first set. Data
 * is either stored at once with setData or produced on first read by a function given to
 * setDataProvider; data() returns a shared pointer to const bytes, or null. Copies share a
 * provider's single result, but later changes to a copy stay with that copy.
 */
#include "platform/PasteboardItem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Quillbox {
namespace {

using ::testing::ElementsAre;

// Wraps text in the shared, immutable Data handle that providers return.
PasteboardItem::Data bytes(std::string_view text) {
    return std::make_shared<const ByteArray>(byteArrayFromString(text));
}

TEST(PasteboardItemTest, KeepsTypesInOrderAndReplacesDataInPlace) {
    PasteboardItem item;
    EXPECT_TRUE(item.empty());
    EXPECT_TRUE(item.setData("public.utf8-plain-text", byteArrayFromString("hello")));
    EXPECT_TRUE(item.setData("public.html", byteArrayFromString("<b>hello</b>")));
    // Setting a type again replaces its bytes but keeps its original position in types().
    EXPECT_TRUE(item.setData("public.utf8-plain-text", byteArrayFromString("bye")));
    EXPECT_THAT(item.types(), ElementsAre("public.utf8-plain-text", "public.html"));
    EXPECT_EQ(stringViewOf(*item.data("public.utf8-plain-text")), "bye");
    EXPECT_TRUE(item.hasType("public.html"));
    EXPECT_FALSE(item.hasType("public.rtf"));
    EXPECT_EQ(item.data("public.rtf"), nullptr);
}

TEST(PasteboardItemTest, RefusesAnEmptyType) {
    PasteboardItem item;
    // Both setters report refusal of an empty type name and add nothing.
    EXPECT_FALSE(item.setData("", byteArrayFromString("x")));
    EXPECT_FALSE(item.setDataProvider("", [] { return bytes("x"); }));
    EXPECT_TRUE(item.empty());
}

TEST(PasteboardItemTest, EmptyDataIsDataNotAbsence) {
    PasteboardItem item;
    item.setData("org.nspasteboard.TransientType", {});
    // A non-null pointer to empty bytes tells present-but-empty apart from a missing type.
    ASSERT_NE(item.data("org.nspasteboard.TransientType"), nullptr);
    EXPECT_TRUE(item.data("org.nspasteboard.TransientType")->empty());
}

TEST(PasteboardItemTest, ProviderRunsOnFirstReadAndOnceForAllCopies) {
    int calls = 0;
    PasteboardItem item;
    item.setDataProvider("public.png", [&] {
        ++calls;
        return bytes("png");
    });
    item.setData("public.utf8-plain-text", byteArrayFromString("text"));
    const PasteboardItem copy = item;
    EXPECT_THAT(copy.types(), ElementsAre("public.png", "public.utf8-plain-text"));
    EXPECT_EQ(calls, 0);
    // Reading a different type leaves the provider unrun.
    copy.data("public.utf8-plain-text");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(stringViewOf(*copy.data("public.png")), "png");
    EXPECT_EQ(stringViewOf(*item.data("public.png")), "png");
    // Equal pointers show that the item and its copy received the same ByteArray from one provider
    // call.
    EXPECT_EQ(copy.data("public.png"), item.data("public.png"));  // the same bytes, not a copy
    EXPECT_EQ(calls, 1);
}

TEST(PasteboardItemTest, ProviderThatCannotProvideGivesNoDataAndIsNotAskedAgain) {
    int calls = 0;
    PasteboardItem item;
    item.setDataProvider("public.tiff", [&]() -> PasteboardItem::Data {
        ++calls;
        return nullptr;
    });
    EXPECT_TRUE(item.hasType("public.tiff"));
    EXPECT_EQ(item.data("public.tiff"), nullptr);
    EXPECT_EQ(item.data("public.tiff"), nullptr);
    // A null result is remembered: the type stays listed, the read gives null, and the provider is
    // not run again.
    EXPECT_EQ(calls, 1);
}

TEST(PasteboardItemTest, ProviderReadingItsOwnTypeGetsNothingInsteadOfRecursing) {
    PasteboardItem item;
    int calls = 0;
    item.setDataProvider("public.rtf", [&]() {
        ++calls;
        // While the provider runs, reading its own type yields null instead of calling the
        // provider again.
        EXPECT_EQ(item.data("public.rtf"), nullptr);
        return bytes("rtf");
    });
    EXPECT_EQ(stringViewOf(*item.data("public.rtf")), "rtf");
    EXPECT_EQ(calls, 1);
}

TEST(PasteboardItemTest, ChangingACopyLeavesTheOriginal) {
    PasteboardItem item;
    item.setData("public.utf8-plain-text", byteArrayFromString("original"));
    PasteboardItem copy = item;
    copy.setData("public.utf8-plain-text", byteArrayFromString("changed"));
    copy.setData("public.html", byteArrayFromString("<p>"));
    // The copy was changed after copying, yet the original keeps both its bytes and its single
    // type.
    EXPECT_EQ(stringViewOf(*item.data("public.utf8-plain-text")), "original");
    EXPECT_THAT(item.types(), ElementsAre("public.utf8-plain-text"));
}

}  // namespace
}  // namespace Quillbox
