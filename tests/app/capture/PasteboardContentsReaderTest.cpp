/*
 * Tests a reader that captures the pasteboard's current items into a stored clipping, re-reads
 * them on a run-loop timer until they stop changing, and reports through three callbacks: an
 * update with the clipping so far, a stop with the final clipping and whether it was cut short,
 * and a secret signal. The fixture builds an SQLite-backed store in a temporary folder, a manual
 * run loop whose clock moves only when a test advances it, and an in-memory pasteboard that counts
 * data requests per type. start() connects the reader to a pasteboard and appends each callback to
 * events, so tests can check callback order and what was read. ScriptedPasteboard replays fixed
 * reads to produce shrinking, same-length or changing content.
 */
#include "app/capture/PasteboardContentsReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/capture/PasteboardTransfer.h"
#include "app/model/CoreData.h"
#include "app/model/PasteboardModel.h"
#include "app/model/PasteboardTypes.h"
#include "platform/NotificationCenter.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/MemoryPasteboard.h"
#include "tern/sqlite/TemporaryFolder.h"

namespace Quillbox {
namespace {

using ::testing::ElementsAre;

constexpr char kText[] = "public.utf8-plain-text";
constexpr char kRTF[] = "public.rtf";

// Builds one item from type and data pairs, setting each pair's data as bytes in the order given.
PasteboardItem item(const std::vector<std::pair<std::string, std::string>>& typesAndData) {
    PasteboardItem item;
    for (const auto& [type, data] : typesAndData) {
        item.setData(type, byteArrayFromString(data));
    }
    return item;
}

// A pasteboard whose reads give scripted items without a change, as an application whose data
// comes and goes while it is being read.
class ScriptedPasteboard final : public Pasteboard {
  public:
    const std::string& name() const override { return name_; }
    std::int64_t changeCount() const override { return changeCount_; }
    // Returns the front read and pops it only while another remains, so the last scripted read
    // repeats on every later call.
    std::vector<PasteboardItem> items() const override {
        auto next = reads_.front();
        if (reads_.size() > 1) {
            reads_.pop_front();
        }
        return next;
    }
    std::vector<std::string> types() const override { return {}; }
    void clearContents() override {}
    bool writeItems(std::vector<PasteboardItem>) override { return false; }

    // Both are mutable so the const items() can consume reads and a data provider can raise the
    // change count during a read.
    mutable std::deque<std::vector<PasteboardItem>> reads_;
    mutable std::int64_t changeCount_ = 1;

  private:
    std::string name_ = "scripted";
};

// One recorded callback: "update", "stop" or "secret", with the contents it carried (null for
// secret) and, for stop, whether the sequence was cut short.
struct Event {
    std::string what;
    std::shared_ptr<PasteboardContents> contents{};
    bool cutShort = false;
};

class PasteboardContentsReaderTest : public ::testing::Test {
  protected:
    // The first read happens inside readCurrentContents, before any run-loop time passes, so tests
    // see an "update" or "secret" right after start().
    void start(Pasteboard& board) {
        reader.setupWithPasteboard(board, *context, defaultTypesToAvoidReading());
        reader.readCurrentContents(
            [this](const auto& contents) {
                events.push_back({"update", contents});
            },
            [this](const auto& contents, bool cutShort) {
                events.push_back({"stop", contents, cutShort});
            },
            [this] {
                events.push_back({"secret", nullptr});
            });
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : events) {
            names.push_back(event.what);
        }
        return names;
    }
    std::string textOf(const std::shared_ptr<PasteboardContents>& contents) {
        return contents->itemsWrapper()->readString().value_or("");
    }

    // Declaration order matters: store is built from folder, runLoop and notifications, and
    // context from store, so these members must stay above their users.
    TernTest::TemporaryFolder folder;
    ManualRunLoop runLoop;
    NotificationCenter notifications;
    CoreData store{folder.file("Quillbox.storedata"), CoreData::StoreType::SQLite,
                   pasteboardModel(), runLoop, &notifications};
    std::shared_ptr<ObjectContext> context = store.managedObjectContext();
    MemoryPasteboard pasteboard{"general"};
    PasteboardContentsReader reader{runLoop};
    std::vector<Event> events;
};

TEST_F(PasteboardContentsReaderTest, UnchangedContentIsReadTwice) {
    pasteboard.writeItems({item({{kText, "hello"}})});
    start(pasteboard);
    EXPECT_THAT(eventNames(), ElementsAre("update"));
    EXPECT_TRUE(reader.readingInProgress());
    // The re-read 0.3 s later finds the same content, which ends the sequence with a normal stop
    // carrying the same clipping object as the update.
    runLoop.advance(0.3);
    EXPECT_THAT(eventNames(), ElementsAre("update", "stop"));
    EXPECT_FALSE(events[1].cutShort);
    EXPECT_EQ(events[1].contents, events[0].contents);
    EXPECT_EQ(pasteboard.dataRequestCount(kText), 2u);
    EXPECT_EQ(runLoop.pendingCount(), 0u);
}

TEST_F(PasteboardContentsReaderTest, GrowingContentIsReadUntilItStopsGrowing) {
    pasteboard.writeItems({item({{kText, "hello"}})});
    start(pasteboard);
    // At 0.2 s, before the first re-read, the item gains an RTF representation, so the re-read at
    // 0.3 s sees larger content and reports a second update.
    runLoop.advance(0.2);
    pasteboard.addData(0, kRTF, byteArrayFromString("{\\rtf1 hello}"));
    runLoop.advance(0.1);
    ASSERT_THAT(eventNames(), ElementsAre("update", "update"));
    EXPECT_EQ(events[1].contents, events[0].contents) << "one clipping through the sequence";
    EXPECT_EQ(events[0].contents->itemsWrapper()->items()[0]->readTypeCount(), 2u);
    runLoop.advance(0.3);
    EXPECT_THAT(eventNames(), ElementsAre("update", "update", "stop"));
    // Three reads: at start, at 0.3 s (grown) and at 0.6 s (unchanged, ending the sequence).
    EXPECT_EQ(pasteboard.dataRequestCount(kText), 3u);
    // Growing content updates the existing objects rather than inserting a new clipping for each
    // read.
    EXPECT_EQ(context->insertedObjects().size(), 3u) << "clipping, wrapper and one item only";
}

TEST_F(PasteboardContentsReaderTest, ThreeEmptyReadsEndTheSequence) {
    start(pasteboard);
    // The start read and the one at 0.3 s find nothing, and empty reads report no event.
    runLoop.advance(0.3);
    EXPECT_TRUE(events.empty());
    // The third empty read, at 0.6 s, ends the sequence with a stop that carries no contents and
    // is not cut short.
    runLoop.advance(0.3);
    ASSERT_THAT(eventNames(), ElementsAre("stop"));
    EXPECT_EQ(events[0].contents, nullptr);
    EXPECT_FALSE(events[0].cutShort);
}

TEST_F(PasteboardContentsReaderTest, ANewerChangeOrSequenceCutsTheSequenceShort) {
    pasteboard.writeItems({item({{kText, "first"}})});
    start(pasteboard);
    // Writing again moves the change count, so the next re-read stops the sequence cut short,
    // keeping what was read before the change.
    pasteboard.writeItems({item({{kText, "second"}})});
    runLoop.advance(0.3);
    ASSERT_THAT(eventNames(), ElementsAre("update", "stop"));
    EXPECT_TRUE(events[1].cutShort);
    EXPECT_EQ(textOf(events[1].contents), "first");

    events.clear();
    // A second start while a sequence runs ends the first one at once with a cut-short stop,
    // before the new sequence's first update.
    start(pasteboard);
    start(pasteboard);
    ASSERT_THAT(eventNames(), ElementsAre("update", "stop", "update"));
    EXPECT_TRUE(events[1].cutShort);
}

TEST_F(PasteboardContentsReaderTest, ASmallerReadNeverReplacesTheContentSoFar) {
    ScriptedPasteboard scripted;
    // The second scripted read drops the RTF type and then repeats; the smaller read must not
    // replace the two-type content, and it ends the sequence without another update.
    scripted.reads_ = {{item({{kText, "full text"}, {kRTF, "{\\rtf1 full text}"}})},
                       {item({{kText, "full text"}})}};
    start(scripted);
    runLoop.advance(0.3);
    ASSERT_THAT(eventNames(), ElementsAre("update", "stop"));
    EXPECT_EQ(events[1].contents->itemsWrapper()->items()[0]->readTypeCount(), 2u);
}

TEST_F(PasteboardContentsReaderTest, DataOfAChangeSeenDuringAReadIsNotTaken) {
    ScriptedPasteboard scripted;
    PasteboardItem newer;
    // The provider raises the change count only when its data is requested, so the change appears
    // in the middle of the re-read.
    newer.setDataProvider(kText, [&scripted] {
        // The next copy's owner answered; its change arrives with the answer.
        ++scripted.changeCount_;
        return std::make_shared<const ByteArray>(byteArrayFromString("the next copy, longer"));
    });
    scripted.reads_ = {{item({{kText, "first"}})}, {newer}};
    start(scripted);
    runLoop.advance(0.3);
    ASSERT_THAT(eventNames(), ElementsAre("update", "stop"));
    EXPECT_TRUE(events[1].cutShort);
    EXPECT_EQ(textOf(events[1].contents), "first");
    // Only the clipping, wrapper and item from the first read were inserted; the data fetched
    // during the change was not stored.
    EXPECT_EQ(context->insertedObjects().size(), 3u) << "the newer read was dropped";
}

TEST_F(PasteboardContentsReaderTest, AReReadOfOtherBytesOfTheSameLengthUpdates) {
    ScriptedPasteboard scripted;
    // "first" and "fresh" have the same length, yet the test expects the re-read to report the new
    // bytes as an update.
    scripted.reads_ = {{item({{kText, "first"}})}, {item({{kText, "fresh"}})}};
    start(scripted);
    runLoop.advance(0.3);
    ASSERT_THAT(eventNames(), ElementsAre("update", "update", "stop"));
    EXPECT_EQ(textOf(events[1].contents), "fresh");
}

TEST_F(PasteboardContentsReaderTest, IgnoredTypesAreNeverRequested) {
    // The second type is among the default types to avoid, so it must be left out of the stored
    // item and its data never requested.
    pasteboard.writeItems({item({{kText, "linked"}, {"com.microsoft.ObjectLink", "link"}})});
    start(pasteboard);
    runLoop.advance(0.3);
    ASSERT_FALSE(events.empty());
    const auto& pairs = events[0].contents->itemsWrapper()->items()[0]->typesAndData();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].type(), kText);
    EXPECT_EQ(pasteboard.dataRequestCount("com.microsoft.ObjectLink"), 0u);
}

TEST_F(PasteboardContentsReaderTest, SecretContentIsNeverReadBeyondItsMark) {
    // A hint value of "secret" makes the reader report secret and stop cut short within start(),
    // before any timer runs.
    pasteboard.writeItems({item({{kText, "password"}, {kPasswordManagerHintType, "secret"}})});
    start(pasteboard);
    ASSERT_THAT(eventNames(), ElementsAre("secret", "stop"));
    EXPECT_TRUE(events[1].cutShort);
    // Every data request went to the hint type, so the text was never read, and nothing was
    // written to the context.
    EXPECT_EQ(pasteboard.dataRequestCount(), pasteboard.dataRequestCount(kPasswordManagerHintType));
    EXPECT_FALSE(context->hasChanges());

    // A hint that says something else is no secret.
    events.clear();
    // Same shape, but the hint's value is "other", so the content is read as usual.
    pasteboard.writeItems({item({{kText, "not secret"}, {kPasswordManagerHintType, "other"}})});
    start(pasteboard);
    EXPECT_THAT(eventNames(), ElementsAre("update"));
}

TEST_F(PasteboardContentsReaderTest, DestroyingTheReaderCallsNothing) {
    pasteboard.writeItems({item({{kText, "hello"}})});
    {
        // This reader is destroyed at the end of the block, before its re-read timer fires.
        PasteboardContentsReader doomed{runLoop};
        doomed.setupWithPasteboard(pasteboard, *context, {});
        doomed.readCurrentContents([](const auto&) {},
                                   [this](const auto&, bool) {
                                       events.push_back({"stop", nullptr});
                                   },
                                   [] {});
    }
    // Advancing past any re-read time shows that a destroyed reader leaves no callback to run.
    runLoop.advance(1);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace Quillbox
