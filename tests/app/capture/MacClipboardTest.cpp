/*
 * Tests Tern::MacClipboard over an in-memory pasteboard polled every 0.33 s on a manual run loop.
 * The fixture records each changeSignal as "change" and each pollSignal as "poll" or "poll
 * changed", in order, so tests can check what a tick emits. The scoped connections disconnect with
 * the fixture. The cases cover signal order, the data classes reported for mixes of items, reading
 * and writing back without reporting its own write, and failing or unsupported writes.
 */
#include "app/capture/MacClipboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/capture/AppleClipping.h"
#include "app/capture/AppleClippingItem.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/MemoryPasteboard.h"
#include "tern/data/ByteBuffer.h"
#include "tern/data/DataList.h"
#include "tern/text/PlainText.h"
#include "tern/text/RichText.h"

namespace Quillbox {
namespace {

using ::testing::ElementsAre;

constexpr char kText[] = "public.utf8-plain-text";
constexpr char kFileURL[] = "public.file-url";

PasteboardItem item(const std::vector<std::pair<std::string, std::string>>& typesAndData) {
    PasteboardItem item;
    for (const auto& [type, data] : typesAndData) {
        item.setData(type, byteArrayFromString(data));
    }
    return item;
}

std::string textOf(const Pasteboard& pasteboard, std::size_t index) {
    auto data = pasteboard.items().at(index).data(kText);
    return data ? std::string(stringViewOf(*data)) : "";
}

class MacClipboardTest : public ::testing::Test {
  protected:
    MacClipboardTest() {
        changes = clipboard.changeSignal.connect(
            [this](Tern::Clipboard&) { signals.push_back("change"); });
        polls = clipboard.pollSignal.connect([this](Tern::MacClipboard&, bool changed) {
            signals.push_back(changed ? "poll changed" : "poll");
        });
    }

    ManualRunLoop runLoop;
    MemoryPasteboard pasteboard{"general"};
    Tern::MacClipboard clipboard{pasteboard, 0.33, runLoop};
    std::vector<std::string> signals;
    boost::signals2::scoped_connection changes;
    boost::signals2::scoped_connection polls;
};

// The first tick sees no change. The tick after the write emits "change" before its own "poll
// changed".
TEST_F(MacClipboardTest, ChangeSignalComesBeforeThePollOfTheSameTick) {
    runLoop.advance(0.33);
    pasteboard.writeItems({item({{kText, "copied"}})});
    runLoop.advance(0.33);
    EXPECT_THAT(signals, ElementsAre("poll", "change", "poll changed"));
}

// A set of items that each hold only plain text reports Text. Any item with another type reports
// ClippingItem alone, and an empty pasteboard reports nothing.
TEST_F(MacClipboardTest, ReportsTheClassesOfItsItems) {
    const struct {
        std::vector<PasteboardItem> items;
        std::set<std::type_index> classes;
    } cases[] = {
        {{}, {}},
        {{item({{kText, "a"}}), item({{kFileURL, "file:///a"}})},
         {typeid(Tern::Text), typeid(Tern::ClippingItem)}},
        {{item({{kText, "a"}, {kFileURL, "file:///a"}})}, {typeid(Tern::ClippingItem)}},
        {{item({{kText, "a"}}), item({{kText, "b"}})}, {typeid(Tern::Text)}},
    };
    for (const auto& c : cases) {
        pasteboard.writeItems(c.items);
        Tern::Clipboard::DataTypeSet classes;
        clipboard.availableDataTypes(classes);
        EXPECT_EQ(classes, c.classes);
    }
}

TEST_F(MacClipboardTest, ReadsAndWritesBackWithoutCapturingItsOwnWrite) {
    EXPECT_EQ(clipboard.read(), nullptr) << "an empty clipboard reads as none";
    pasteboard.writeItems(
        {item({{kText, "first"}, {"public.rtf", "{\\rtf1 first}"}}), item({{kText, "second"}})});
    runLoop.advance(0.33);
    auto clipping = clipboard.read();
    ASSERT_NE(clipping, nullptr);
    auto items = clipping->items();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 2u);

    // Mixes plain text, the first item read back (moved out of the clipping), and rich text. Each
    // entry becomes one pasteboard item.
    Tern::DataList list;
    list.push_back(Tern::PlainText::fromUTF8("plain"));
    list.push_back(std::move(items->at(0)));
    list.push_back(std::make_unique<Tern::RichText>(Tern::AttributedString(u"rich")));
    signals.clear();
    EXPECT_TRUE(clipboard.write(list));
    ASSERT_EQ(pasteboard.items().size(), 3u);
    EXPECT_EQ(textOf(pasteboard, 0), "plain");
    // The item read back keeps both of its original types when written.
    EXPECT_THAT(pasteboard.items()[1].types(), ElementsAre(kText, "public.rtf"));
    EXPECT_EQ(textOf(pasteboard, 2), "rich");
    runLoop.advance(0.33);
    EXPECT_THAT(signals, ElementsAre("poll")) << "our own write is no change";

    // Signals are not cleared, so the empty write adds nothing and the outside write shows as
    // "change" then "poll changed".
    EXPECT_TRUE(clipboard.write({}));
    pasteboard.writeItems({item({{kText, "outside"}})});
    runLoop.advance(0.33);
    EXPECT_THAT(signals, ElementsAre("poll", "change", "poll changed"));
}

TEST_F(MacClipboardTest, AFailedWriteIsReported) {
    pasteboard.setWriteFault(MemoryPasteboard::WriteFault::Refused);
    Tern::DataList list;
    list.push_back(Tern::PlainText::fromUTF8("plain"));
    EXPECT_FALSE(clipboard.write(list));
}

TEST_F(MacClipboardTest, WritingOtherDataIsAProgrammingError) {
    Tern::DataList list;
    list.push_back(std::make_unique<Tern::ByteBuffer>("abc", 3));
    // Data outside the supported classes ends the process with this message.
    EXPECT_DEATH(clipboard.write(list),
                 "Unsupported data type written to NSPasteboard: .*ByteBuffer");
}

}  // namespace
}  // namespace Quillbox
