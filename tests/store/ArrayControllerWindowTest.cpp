/*
 * Checks that an ArrayController which loads its rows in scheduled slices always shows what a
 * plain descending sort of the matching notes would show, under random changes. The fixture
 * mirrors the store in `model`, a map from title to count and content flag, and keeps `usedCounts`
 * so no two notes share a count. The load scheduler does not run slices itself: it queues them in
 * `slices`, and only `runSlice` or `endPhase` runs them. `startPhase` builds and fetches a
 * controller, each mutator changes the store and then the model, `check` compares the controller
 * with `expected()` after every step, and `endPhase` drains the slices, saves and reopens the
 * store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "NotesStoreTest.h"
#include "store/ArrayController.h"
#include "store/Key.h"

namespace Quillbox::Test {
namespace {

using Titles = std::vector<std::string>;

// Random inserts, deletions, sort-key edits, saves and merged saves of another connection, run
// against a controller whose rest of rows loads one slice at a time in between, compared after
// every step with a plain sort of the notes the controller is meant to show. The store is closed
// and opened again between phases, each phase starting with a fresh fetch.
//
// The controller shows the notes with a count of at least 100, highest first, and in some phases
// only those whose title contains a one-character needle (a search the search index cannot
// answer, which the controller walks in slices). Counts are unique, so the order is the counts'
// alone. Edits change only notes of the controller's content (edits
// of others are not followed until the next fetch, by design).
class ArrayControllerWindowTest : public NotesStoreTest {
  protected:
    // A note's count, and whether it was in the controller's content when the phase started or
    // when the note was added.
    struct Expected {
        std::int64_t count;
        bool content;
    };

    // Mirrors the fetch predicate. With an empty needle, `find` returns 0 for any title, so only
    // the threshold decides.
    bool matches(const std::string& title, std::int64_t count) const {
        return count >= kThreshold && title.find(needle) != std::string::npos;
    }

    // The scheduler must be set before `fetch`, so that the fetch loads `firstWindow` rows and
    // queues the rest as blocks of `sliceRows` rows in `slices`. The selection is taken at index 1
    // only when there are at least two rows, and its title is what `check` tracks.
    void startPhase(std::size_t firstWindow, std::size_t sliceRows) {
        controller = std::make_unique<ArrayController>(context, "Note");
        // No time bound: the slices must end after their rows, however slow the machine.
        controller->setLoadScheduler(
            [this](std::function<void()> block) { slices.push_back(std::move(block)); },
            firstWindow, sliceRows, std::chrono::hours(1));
        // Same condition as `matches`; an empty needle adds no title clause.
        controller->setFetchPredicate(needle.empty() ? Key("count") >= kThreshold
                                                     : Key("count") >= kThreshold &&
                                                           Key("title").containsFolded(needle));
        controller->setSortDescriptors({{.keyPath = "count", .ascending = false}});
        controller->setFollowsContextChanges(true);
        controller->fetch();
        // A fresh fetch takes in every note that matches now, so each content flag is reset.
        // Between fetches the flags change only through `insert` and `mergeInsert`.
        for (auto& [title, note] : model) {
            note.content = matches(title, note.count);
        }
        selected.clear();
        if (controller->count() > 1) {
            controller->setSelectionIndexes({1});
            selected = titles(controller->selectedObjects()).at(0);
        }
    }

    // Blocks run in the order they were queued. The loop runs until the deque is empty, so blocks
    // queued while a slice runs are drained too. The controller is released before `reopen`.
    void endPhase() {
        while (!slices.empty()) {
            runSlice();
        }
        check("end of phase");
        EXPECT_FALSE(controller->isLoading());
        context->save();
        controller.reset();
        reopen();
    }

    void runSlice() {
        if (!slices.empty()) {
            auto block = std::move(slices.front());
            slices.pop_front();
            block();
        }
    }

    // Draws until a count not yet in use, so the sort order is never decided by title. This
    // terminates only while fewer than 1000 counts are in use.
    std::int64_t freshCount() {
        std::int64_t count;
        do {
            count = std::uniform_int_distribution<std::int64_t>(0, 999)(random);
        } while (!usedCounts.insert(count).second);
        return count;
    }

    // Returns an empty string when there is nothing to pick; callers then skip the step. Real
    // titles start with "t" and are never empty.
    std::string pickTitle(bool contentOnly) {
        std::vector<std::string> candidates;
        for (const auto& [title, note] : model) {
            if (!contentOnly || note.content) {
                candidates.push_back(title);
            }
        }
        if (candidates.empty()) {
            return {};
        }
        return candidates[std::uniform_int_distribution<std::size_t>(
            0, candidates.size() - 1)(random)];
    }

    // `at(0)` throws when no note has this title, so a model that drifted from the store fails
    // loudly.
    std::shared_ptr<StoredObject> noteTitled(const std::string& title) {
        auto found = context->fetch({.entityName = "Note", .predicate = Key("title") == title});
        return found.at(0);
    }

    // `processPendingChanges` lets the controller see the insert before the next `check`.
    void insert() {
        std::string title = "t" + std::to_string(nextTitle++);
        std::int64_t count = freshCount();
        addNote(*context, title, count);
        context->processPendingChanges();
        model[title] = {count, matches(title, count)};
    }

    // May remove any note, whether or not it is content.
    void remove() {
        std::string title = pickTitle(false);
        if (title.empty()) {
            return;
        }
        context->deleteObject(noteTitled(title));
        context->processPendingChanges();
        model.erase(title);
    }

    // Edits only content notes. The old count is freed only after the new one is drawn, so the new
    // count always differs from the old. `rearrangeObjects` re-sorts the rows with the changed
    // count.
    void edit() {
        std::string title = pickTitle(true);
        if (title.empty()) {
            return;
        }
        std::int64_t count = freshCount();
        usedCounts.erase(model[title].count);
        noteTitled(title)->setValue("count", count);
        context->processPendingChanges();
        controller->rearrangeObjects();
        model[title].count = count;
    }

    // Another connection saves a new note; its ID arrives as a merge reports it.
    void mergeInsert() {
        // Saves in a background context and then reports only the new ID through
        // `objectsDidChange`, as a merge would. `id` is set inside `performAndWait`, so it is
        // filled before it is used.
        std::string title = "t" + std::to_string(nextTitle++);
        std::int64_t count = freshCount();
        auto background = coordinator->newBackgroundContext();
        ObjectID id;
        background->performAndWait([&] {
            auto note = addNote(*background, title, count);
            background->save();
            id = note->objectID();
        });
        ContextChanges merged;
        merged.insertedIDs.push_back(id);
        context->objectsDidChange()(merged);
        model[title] = {count, matches(title, count)};
    }

    // A content note that is edited below the threshold stays content but is not shown, so both
    // conditions are needed. Sorting the pairs through reverse iterators gives descending counts:
    // for example, counts 150, 300 and 120 give the titles in the order 300, 150, 120.
    Titles expected() const {
        std::vector<std::pair<std::int64_t, std::string>> shown;
        for (const auto& [title, note] : model) {
            if (note.content && matches(title, note.count)) {
                shown.emplace_back(note.count, title);
            }
        }
        std::sort(shown.rbegin(), shown.rend());
        Titles result;
        for (const auto& [count, title] : shown) {
            result.push_back(title);
        }
        return result;
    }

    void check(const std::string& step) {
        SCOPED_TRACE(step);
        Titles shown = titles(controller->allObjects());
        Titles all = expected();
        // The selected note stays selected while it is shown; once it is not, nothing is.
        if (std::find(shown.begin(), shown.end(), selected) == shown.end()) {
            selected.clear();
        }
        EXPECT_EQ(titles(controller->selectedObjects()),
                  selected.empty() ? Titles{} : Titles{selected});
        // While loading, the rows must be a prefix of the full list. For example, with 10 expected
        // rows and 4 shown, they must equal the first 4.
        if (controller->isLoading()) {
            ASSERT_LE(shown.size(), all.size());
            EXPECT_EQ(shown, Titles(all.begin(), all.begin() + shown.size()))
                << "while loading, the first rows of the list";
        } else {
            EXPECT_EQ(shown, all);
        }
    }

    static constexpr std::int64_t kThreshold = 100;

    std::unique_ptr<ArrayController> controller;
    // Load blocks queued by the scheduler, run first-in first-out.
    std::deque<std::function<void()>> slices;
    std::map<std::string, Expected> model;
    std::set<std::int64_t> usedCounts;
    std::string selected;
    std::mt19937 random;
    int nextTitle = 0;
    std::string needle;
};

// Six cases, each with 40 saved notes and then three phases of up to 80 random steps. Ops 0 to 9
// weigh insert 2, remove 1, edit 2, save 1, merged insert 1 and slice 3.
TEST_F(ArrayControllerWindowTest, FollowsRandomChangesWhileLoadingAndAfterAsAPlainSortDoes) {
    struct Case {
        unsigned seed;
        std::size_t firstWindow;
        std::size_t sliceRows;
        std::string needle;
    };
    const Case cases[] = {{1, 5, 7, ""},  {2, 3, 40, ""}, {3, 12, 2, ""},
                          {4, 3, 5, "1"}, {5, 2, 1, "3"}, {6, 8, 30, "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", needle '" + c.needle + "'");
        random.seed(c.seed);
        needle = c.needle;
        for (int i = 0; i < 40; ++i) {
            insert();
        }
        context->save();
        for (int phase = 0; phase < 3; ++phase) {
            SCOPED_TRACE("phase " + std::to_string(phase));
            startPhase(c.firstWindow, c.sliceRows);
            check("fetched");
            // The first window must leave rows for the slices, otherwise the phase tests nothing
            // while loading.
            EXPECT_TRUE(controller->isLoading());
            // Stops stepping after the first failure, so one error is not reported 80 times.
            for (int step = 0; step < 80 && !HasFailure(); ++step) {
                int op = std::uniform_int_distribution<int>(0, 9)(random);
                std::string name;
                switch (op) {
                    case 0:
                    case 1:
                        insert();
                        name = "insert";
                        break;
                    case 2:
                        remove();
                        name = "remove";
                        break;
                    case 3:
                    case 4:
                        edit();
                        name = "edit";
                        break;
                    case 5:
                        context->save();
                        name = "save";
                        break;
                    case 6:
                        mergeInsert();
                        name = "merged insert";
                        break;
                    default:
                        runSlice();
                        name = "slice";
                        break;
                }
                check("step " + std::to_string(step) + ": " + name);
            }
            endPhase();
        }
        // Empties store, model and counts between cases. `nextTitle` is not reset, so titles stay
        // unique across cases.
        for (const auto& note : context->fetch({.entityName = "Note"})) {
            context->deleteObject(note);
        }
        context->save();
        model.clear();
        usedCounts.clear();
    }
}

// Six notes with counts 101 to 106 and a first window of 2, so n1, the lowest, is left to the
// slice. Its count drops to 5 before the slice runs.
TEST_F(ArrayControllerWindowTest, ContentAmongTheRestThatStopsMatchingStaysContent) {
    for (int i = 1; i <= 6; ++i) {
        addNote(*context, "n" + std::to_string(i), 100 + i);
    }
    context->save();
    startPhase(2, 10);
    auto last = noteTitled("n1");
    last->setValue("count", 5);
    controller->rearrangeObjects();
    // One slice of 10 rows covers the remaining four, so loading ends. n1 no longer matches, so it
    // is held in the unarranged content instead of the rows.
    runSlice();
    ASSERT_FALSE(controller->isLoading());
    EXPECT_EQ(titles(controller->allObjects()), (Titles{"n6", "n5", "n4", "n3", "n2"}));
    EXPECT_EQ(titles(controller->unarrangedContent()), (Titles{"n1"}));

    // Back above the threshold, n1 returns as the top row on a rearrange, without a new fetch.
    last->setValue("count", 200);
    controller->rearrangeObjects();
    EXPECT_EQ(titles(controller->allObjects()), (Titles{"n1", "n6", "n5", "n4", "n3", "n2"}));
}

}  // namespace
}  // namespace Quillbox::Test
