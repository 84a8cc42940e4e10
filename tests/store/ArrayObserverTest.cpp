/*
 * Tests ArrayObserver, which connects to the controller's will-change and did-change signals and
 * calls a before and an after block chosen by the kind of the current change. With no pending
 * change, fetches and rearranges reach the array-change blocks with empty indexes, while the
 * controller's own removals and insertions reach the removal and insertion blocks. A change set
 * with `setNextChange` is reported in place of that once and then cleared, and its handler runs
 * ahead of each block. Each block logs its name, indexes and titles, so the tests compare whole
 * call sequences.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "NotesStoreTest.h"
#include "store/ArrayObserver.h"
#include "store/MovementChange.h"

namespace Quillbox::Test {
namespace {

using Log = std::vector<std::string>;
using ObjectList = StoredObject::ObjectList;

// Formats `{0,3}`: a comma goes in only once the text holds more than the opening brace.
std::string indexText(const IndexSet& indexes) {
    std::string text = "{";
    for (auto index : indexes) {
        text += (text.size() > 1 ? "," : "") + std::to_string(index);
    }
    return text + "}";
}

// Titles of the arranged rows joined by single spaces; empty for no rows.
std::string arrayText(const ArrangedObjects& array) {
    std::string text;
    for (const auto& title : titles(array.allObjects())) {
        text += (text.empty() ? "" : " ") + title;
    }
    return text;
}

// Saved notes n1..n4 with counts 1..4, arranged by count, and an observer whose every block writes
// to the log: its name, the indexes (from and to for a move) and the array it was given.
class ArrayObserverTest : public NotesStoreTest {
  protected:
    // The sort is ascending by count, giving n1 to n4. The observer is made after the fetch, so
    // the setup fetch is not logged.
    void SetUp() override {
        open();
        for (int i = 1; i <= 4; ++i) {
            notes["n" + std::to_string(i)] = addNote(*context, "n" + std::to_string(i), i);
        }
        context->save();
        controller = std::make_unique<ArrayController>(context, "Note");
        controller->setSortDescriptors({{.keyPath = "count"}});
        controller->fetch();
        observer = std::make_unique<ArrayObserver>(*controller);
        // Each block captures its own copy of the name, so one factory serves all eight blocks.
        auto logging = [this](std::string name) {
            return [this, name](const ArrangedObjects& array, const IndexSet& indexes) {
                log.push_back(name + " " + indexText(indexes) + " " + arrayText(array));
            };
        };
        observer->setBeforeArrayChange(logging("beforeArrayChange"));
        observer->setAfterArrayChange(logging("afterArrayChange"));
        observer->setBeforeInsertion(logging("beforeInsertion"));
        observer->setAfterInsertion(logging("afterInsertion"));
        observer->setBeforeRemoval(logging("beforeRemoval"));
        observer->setAfterRemoval(logging("afterRemoval"));
        observer->setBeforeReplacement(logging("beforeReplacement"));
        observer->setAfterReplacement(logging("afterReplacement"));
        auto movement = [this](std::string name) {
            return [this, name](const ArrangedObjects& array, const IndexSet& from,
                                const IndexSet& to) {
                log.push_back(name + " " + indexText(from) + "->" + indexText(to) + " " +
                              arrayText(array));
            };
        };
        observer->setBeforeMovement(movement("beforeMovement"));
        observer->setAfterMovement(movement("afterMovement"));
    }

    // Wraps the change's handler so that its runs show in the log.
    void logHandler(Change& change) {
        // Keeps the previous handler and calls it after logging, skipping it when it is empty.
        Change::Handler inner = change.observe();
        change.setObserve([this, inner](const ArrangedObjects& array, bool before) {
            log.push_back(before ? "observe before" : "observe after");
            if (inner) {
                inner(array, before);
            }
        });
    }

    std::map<std::string, std::shared_ptr<StoredObject>> notes;
    std::unique_ptr<ArrayController> controller;
    std::unique_ptr<ArrayObserver> observer;
    Log log;
};

TEST_F(ArrayObserverTest, ReportsWhatTheControllerDidToTheBlocksOfItsKind) {
    struct Case {
        std::string name;
        std::function<void()> change;
        Log expected;
    };
    const Case cases[] = {
        {"fetch",
         [&] { controller->fetch(); },
         {"beforeArrayChange {} n1 n2 n3 n4", "afterArrayChange {} n1 n2 n3 n4"}},
        {"removal",
         [&] {
             // The notes are passed out of order, but the indexes come back sorted as {0,3}. The
             // before block sees the old rows and the after block sees the new ones.
             controller->removeObjects({notes["n4"], notes["n1"]});
         },
         {"beforeRemoval {0,3} n1 n2 n3 n4", "afterRemoval {0,3} n2 n3"}},
        {"insertion",
         [&] { controller->addObject(addNote(*context, "x", 2)); },
         {"beforeInsertion {2} n1 n2 n3 n4", "afterInsertion {2} n1 n2 x n3 n4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refetch before each case, because the removal and insertion cases change the rows.
        controller->fetch();
        log.clear();
        c.change();
        EXPECT_EQ(log, c.expected);
    }
}

// The replacement's indexes are reported although no row changed. Once used, the change is
// cleared, and the next rearrange falls back to the array-change blocks.
TEST_F(ArrayObserverTest, ANextChangeIsReportedInsteadOnceAndThenCleared) {
    auto change = Change::make(Change::Kind::Replacement, {1});
    observer->setNextChange(change);
    controller->rearrangeObjects();
    EXPECT_EQ(log, (Log{"beforeReplacement {1} n1 n2 n3 n4", "afterReplacement {1} n1 n2 n3 n4"}));
    EXPECT_EQ(observer->nextChange(), nullptr);

    log.clear();
    controller->rearrangeObjects();
    EXPECT_EQ(log, (Log{"beforeArrayChange {} n1 n2 n3 n4", "afterArrayChange {} n1 n2 n3 n4"}));
}

// The insertion starts with no indexes. `willFindIndexSetOfObjects` has it locate `fresh`
// afterwards, so the before block gets {} and the after block gets {3}: count 3 equals n3's count
// and the new note lands after it.
TEST_F(ArrayObserverTest, TheHandlerRunsAheadOfTheBlocksAndCanFindTheNewIndexes) {
    auto fresh = addNote(*context, "x", 3);
    auto change = Change::make(Change::Kind::Insertion, {});
    change->willFindIndexSetOfObjects({fresh}, false, false);
    logHandler(*change);
    observer->setNextChange(change);

    controller->addObject(fresh);

    EXPECT_EQ(log, (Log{"observe before", "beforeInsertion {} n1 n2 n3 n4", "observe after",
                        "afterInsertion {3} n1 n2 n3 x n4"}));
}

// n1's count becomes 10, so it sorts last. The destination is unknown before the change ({}) and
// found to be {3} after it.
TEST_F(ArrayObserverTest, AMoveReportsWhereTheRowsWentOnceTheyAreThere) {
    notes["n1"]->setValue("count", 10);
    auto move = MovementChange::moveFrom({0});
    move->willFindToIndexSetAfterChangeViaForwardSearch(true);
    observer->setNextChange(move);

    controller->rearrangeObjects();

    EXPECT_EQ(log,
              (Log{"beforeMovement {0}->{} n1 n2 n3 n4", "afterMovement {0}->{3} n2 n3 n4 n1"}));
}

// Both a Move and a kind with value 0 fall back to the array-change blocks, but they still carry
// their indexes {2}.
TEST_F(ArrayObserverTest, AChangeWhoseKindCantBeReportedCountsAsEverything) {
    for (auto kind : {Change::Kind::Move, static_cast<Change::Kind>(0)}) {
        log.clear();
        observer->setNextChange(Change::make(kind, {2}));
        controller->rearrangeObjects();
        EXPECT_EQ(log,
                  (Log{"beforeArrayChange {2} n1 n2 n3 n4", "afterArrayChange {2} n1 n2 n3 n4"}))
            << static_cast<int>(kind);
    }
}

// A change set inside a before block is not used for the current change: the after block still
// matches the kind chosen at the start, and `later` is left pending.
TEST_F(ArrayObserverTest, AChangeIsJudgedAtItsStartAndOneSetMeanwhileWaitsForTheNext) {
    struct Case {
        std::string name;
        std::shared_ptr<Change> pending;
        Log expected;
    };
    const Case cases[] = {
        {"no change pending", nullptr, {"beforeArrayChange {}", "afterArrayChange {} n1 n2 n3 n4"}},
        {"a replacement pending",
         Change::make(Change::Kind::Replacement, {1}),
         {"beforeReplacement {1}", "afterReplacement {1} n1 n2 n3 n4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller->fetch();
        log.clear();
        auto later = Change::make(Change::Kind::Removal, {0});
        // The blocks before the change publish the change after it.
        auto publishLater = [this, later](std::string name) {
            return [this, later, name](const ArrangedObjects&, const IndexSet& indexes) {
                log.push_back(name + " " + indexText(indexes));
                observer->setNextChange(later);
            };
        };
        observer->setBeforeArrayChange(publishLater("beforeArrayChange"));
        observer->setBeforeReplacement(publishLater("beforeReplacement"));
        observer->setNextChange(c.pending);

        controller->rearrangeObjects();
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(observer->nextChange(), later) << "published during this change, for the next";

        log.clear();
        // The pending removal's {0} is reported rather than n4's own row 3, so a pending change
        // overrides the controller's own report. It is then cleared.
        controller->removeObject(notes["n4"]);
        EXPECT_EQ(log, (Log{"beforeRemoval {0} n1 n2 n3 n4", "afterRemoval {0} n1 n2 n3"}));
        EXPECT_EQ(observer->nextChange(), nullptr);
    }
}

// The observer holds one slot on each signal and releases both when destroyed, so a later fetch
// logs nothing.
TEST_F(ArrayObserverTest, ObservesOnlyWhileItExists) {
    EXPECT_EQ(controller->arrangedObjectsWillChange().num_slots(), 1u);
    observer.reset();
    EXPECT_EQ(controller->arrangedObjectsWillChange().num_slots(), 0u);
    EXPECT_EQ(controller->arrangedObjectsDidChange().num_slots(), 0u);
    controller->fetch();
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace Quillbox::Test
