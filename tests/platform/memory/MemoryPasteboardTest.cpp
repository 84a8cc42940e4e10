/*
 * Exercises an in-memory pasteboard. Writers hand over items whose data per type is either stored
 * bytes or a provider run on demand. Readers take snapshots with items() and pull data one type at
 * a time, and every pull per type is counted. Each write or clear counts as one change. Snapshots
 * and written items are separate copies: later writes or edits to the writer's items reach
 * neither, and snapshots outlive the pasteboard. setWriteFault makes a write be refused, or stop
 * after clearing, so failure reporting can be checked.
 */
#include "platform/memory/MemoryPasteboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace Quillbox {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

PasteboardItem textItem(std::string_view text) {
    PasteboardItem item;
    item.setData("public.utf8-plain-text", byteArrayFromString(text));
    return item;
}

// A 1000-byte image provided on demand (counting the calls in `provided`), with a caption.
PasteboardItem captionedImage(int& provided) {
    PasteboardItem item;
    // The lambda captures provided by reference, so the counter must outlive every pull of the png
    // data. Each test keeps it on its own stack for the whole test.
    item.setDataProvider("public.png", [&provided] {
        ++provided;
        return std::make_shared<const ByteArray>(ByteArray(1000, 7));
    });
    item.setData("public.utf8-plain-text", byteArrayFromString("caption"));
    return item;
}

class MemoryPasteboardTest : public ::testing::Test {
  protected:
    MemoryPasteboard pasteboard{"general"};
};

TEST_F(MemoryPasteboardTest, EveryWriteOrClearIsOneChange) {
    EXPECT_EQ(pasteboard.name(), "general");
    EXPECT_EQ(pasteboard.changeCount(), 0);
    EXPECT_THAT(pasteboard.items(), IsEmpty());

    pasteboard.writeItems({textItem("one"), textItem("two"), textItem("three")});
    EXPECT_EQ(pasteboard.changeCount(), 1);
    EXPECT_EQ(pasteboard.items().size(), 3u);

    // Writing an empty list still counts as a change and leaves no items.
    pasteboard.writeItems({});
    EXPECT_EQ(pasteboard.changeCount(), 2);
    EXPECT_THAT(pasteboard.items(), IsEmpty());

    pasteboard.writeItems({textItem("again")});
    pasteboard.clearContents();
    // The write of "again" and the clear are one change each, taking the count from 2 to 4.
    EXPECT_EQ(pasteboard.changeCount(), 4);
    EXPECT_THAT(pasteboard.types(), IsEmpty());
}

TEST_F(MemoryPasteboardTest, ItemsKeepOrderOfItemsAndTypes) {
    PasteboardItem rich;
    rich.setData("public.rtf", byteArrayFromString("{\\rtf1 x}"));
    rich.setData("public.utf8-plain-text", byteArrayFromString("x"));
    PasteboardItem file;
    file.setData("public.file-url", byteArrayFromString("file:///tmp/a"));
    file.setData("public.utf8-plain-text", byteArrayFromString("/tmp/a"));
    pasteboard.writeItems({rich, file});

    const auto items = pasteboard.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_THAT(items[0].types(), ElementsAre("public.rtf", "public.utf8-plain-text"));
    EXPECT_THAT(items[1].types(), ElementsAre("public.file-url", "public.utf8-plain-text"));
    EXPECT_EQ(stringViewOf(*items[1].data("public.file-url")), "file:///tmp/a");
    // The pasteboard-wide list holds each type once, in first-seen order: plain text, which both
    // items carry, appears only at its first place.
    EXPECT_THAT(pasteboard.types(),
                ElementsAre("public.rtf", "public.utf8-plain-text", "public.file-url"));
}

TEST_F(MemoryPasteboardTest, ReadingTypesPullsNoData) {
    int provided = 0;
    PasteboardItem item = captionedImage(provided);
    pasteboard.writeItems({item});

    EXPECT_THAT(pasteboard.types(), ElementsAre("public.png", "public.utf8-plain-text"));
    EXPECT_THAT(pasteboard.items()[0].types(), ElementsAre("public.png", "public.utf8-plain-text"));
    // Listing types does not run the provider. The zero counts show the types are known without
    // pulling the 1000-byte image.
    EXPECT_EQ(pasteboard.dataRequestCount(), 0u);
    EXPECT_EQ(provided, 0);
}

TEST_F(MemoryPasteboardTest, CountsDataRequestsPerTypeAndSnapshot) {
    int provided = 0;
    PasteboardItem item = captionedImage(provided);
    pasteboard.writeItems({item, textItem("second")});

    const auto first = pasteboard.items();
    EXPECT_EQ(first[0].data("public.png")->size(), 1000u);
    first[0].data("public.png");  // the snapshot keeps what it read
    first[1].data("public.utf8-plain-text");
    // Pulls are counted once per type per snapshot: the repeated png pull on the same snapshot
    // adds nothing. So png and plain text are at 1 each, and a type never pulled stays at 0.
    EXPECT_EQ(pasteboard.dataRequestCount("public.png"), 1u);
    EXPECT_EQ(pasteboard.dataRequestCount("public.utf8-plain-text"), 1u);
    EXPECT_EQ(pasteboard.dataRequestCount("public.rtf"), 0u);

    const auto second = pasteboard.items();  // a new read, as a re-read 0.3 seconds later
    second[0].data("public.png");
    second[0].data("public.utf8-plain-text");
    EXPECT_EQ(pasteboard.dataRequestCount("public.png"), 2u);
    EXPECT_EQ(pasteboard.dataRequestCount("public.utf8-plain-text"), 2u);
    // The total adds up every type over both snapshots: png 2 plus plain text 2.
    EXPECT_EQ(pasteboard.dataRequestCount(), 4u);
    EXPECT_EQ(provided, 1);  // the writer's provider runs once whatever the readers do

    pasteboard.resetDataRequestCounts();
    EXPECT_EQ(pasteboard.dataRequestCount(), 0u);
}

TEST_F(MemoryPasteboardTest, SnapshotKeepsTheContentItWasTakenFrom) {
    pasteboard.writeItems({textItem("old")});
    const auto snapshot = pasteboard.items();
    pasteboard.writeItems({textItem("new")});
    // The snapshot taken before the second write still reads "old", so later writes don't replace
    // what items() already handed out.
    EXPECT_EQ(stringViewOf(*snapshot[0].data("public.utf8-plain-text")), "old");
    EXPECT_EQ(stringViewOf(*pasteboard.items()[0].data("public.utf8-plain-text")), "new");
}

TEST_F(MemoryPasteboardTest, WrittenItemsAreCopiesOfTheWritersItems) {
    PasteboardItem item = textItem("written");
    pasteboard.writeItems({item});
    item.setData("public.utf8-plain-text", byteArrayFromString("changed afterwards"));
    item.setData("public.html", byteArrayFromString("<p>"));
    // Edits made after writeItems reach neither the stored data nor the type list: the item was
    // copied when written.
    EXPECT_THAT(pasteboard.types(), ElementsAre("public.utf8-plain-text"));
    EXPECT_EQ(stringViewOf(*pasteboard.items()[0].data("public.utf8-plain-text")), "written");
}

TEST_F(MemoryPasteboardTest, ContentAddedInStagesIsNoNewChange) {
    pasteboard.writeItems({textItem("draft")});
    const std::int64_t count = pasteboard.changeCount();
    // addData takes an item index. Index 0 appends rtf after the existing plain text. Index 1, one
    // past the single written item, makes a new item. Neither raises the change count.
    pasteboard.addData(0, "public.rtf", byteArrayFromString("{\\rtf1 draft}"));
    pasteboard.addData(1, "public.png", ByteArray(3, 1));
    EXPECT_EQ(pasteboard.changeCount(), count);
    const auto items = pasteboard.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_THAT(items[0].types(), ElementsAre("public.utf8-plain-text", "public.rtf"));
    EXPECT_THAT(items[1].types(), ElementsAre("public.png"));
}

TEST(MemoryPasteboardNamesTest, UniqueNamesAreDistinctPasteboards) {
    auto first = MemoryPasteboard::withUniqueName();
    auto second = MemoryPasteboard::withUniqueName();
    EXPECT_NE(first->name(), second->name());
    first->writeItems({textItem("private")});
    EXPECT_EQ(first->changeCount(), 1);
    EXPECT_EQ(second->changeCount(), 0);
    EXPECT_THAT(second->items(), IsEmpty());

    std::set<std::string> names;
    for (int i = 0; i < 100; ++i) {
        // Each of a hundred more names must be new to the set, so withUniqueName does not repeat
        // within a run.
        EXPECT_TRUE(names.insert(MemoryPasteboard::withUniqueName()->name()).second);
    }
}

TEST(MemoryPasteboardNamesTest, HandedOutItemsOutliveThePasteboard) {
    auto pasteboard = std::make_unique<MemoryPasteboard>("short-lived");
    pasteboard->writeItems({textItem("kept")});
    const auto items = pasteboard->items();
    // Items taken before the reset still read their data after the pasteboard is destroyed.
    pasteboard.reset();
    EXPECT_EQ(stringViewOf(*items[0].data("public.utf8-plain-text")), "kept");
}

TEST_F(MemoryPasteboardTest, FailedWritesReportFailureAndChangeOnlyWhatTheyDid) {
    ASSERT_TRUE(pasteboard.writeItems({textItem("kept")}));
    // Refused leaves the earlier single item and the count untouched. ClearedOnly empties the
    // pasteboard and counts one change, yet still reports failure. None writes both items as one
    // change, giving two items.
    const struct {
        MemoryPasteboard::WriteFault fault;
        std::int64_t changes;
        std::size_t itemsAfter;
    } cases[] = {
        {MemoryPasteboard::WriteFault::Refused, 0, 1},
        {MemoryPasteboard::WriteFault::ClearedOnly, 1, 0},
        {MemoryPasteboard::WriteFault::None, 1, 2},
    };
    for (const auto& c : cases) {
        pasteboard.setWriteFault(c.fault);
        const auto before = pasteboard.changeCount();
        const bool written = pasteboard.writeItems({textItem("a"), textItem("b")});
        // Only a write without a fault returns true; both faults return false whatever they
        // changed.
        EXPECT_EQ(written, c.fault == MemoryPasteboard::WriteFault::None);
        EXPECT_EQ(pasteboard.changeCount() - before, c.changes);
        EXPECT_EQ(pasteboard.items().size(), c.itemsAfter);
    }
}

}  // namespace
}  // namespace Quillbox
