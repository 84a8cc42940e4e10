/*
 * Tests an array controller that presents fetched notes as its arranged objects. Content is what
 * was fetched or added. The arranged objects are the part of that content matching the fetch
 * predicate, ordered by the sort descriptors. The selection is kept as indexes into that order.
 * The fixture saves notes n1..n6 with counts 1..6 and sorts them by count. It records every will
 * and did announcement with the titles shown and selected at that moment, and counts
 * selection-change signals. The tests check the announced kinds and indexes, agreement with a
 * sorted fetch, and how the selection follows its objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "TestModel.h"
#include "store/ArrayController.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox::Test {
namespace {

using Titles = std::vector<std::string>;
using ObjectList = StoredObject::ObjectList;

// One announcement of a change of the arranged objects, with what the controller showed then.
struct Announcement {
    // "will" or "did", telling which side of the change the announcement came from.
    std::string phase;
    Change::Kind kind;
    IndexSet indexes;
    // Titles of the array passed with the announcement: the old order for will, the new one for
    // did.
    Titles array;
    // Read from the controller when the signal fires, so it shows whether the selection was
    // already updated.
    Titles selected;

    bool operator==(const Announcement&) const = default;
};

// Lets gtest print announcements readably when a comparison of them fails.
std::ostream& operator<<(std::ostream& out, const Announcement& a) {
    out << a.phase << " kind " << static_cast<int>(a.kind) << " indexes";
    for (auto index : a.indexes) {
        out << ' ' << index;
    }
    out << " array";
    for (const auto& title : a.array) {
        out << ' ' << title;
    }
    out << " selected";
    for (const auto& title : a.selected) {
        out << ' ' << title;
    }
    return out;
}

// Saved notes n1..n6 with counts 1..6; a controller of notes in the order of their counts.
class ArrayControllerTest : public ::testing::Test {
  protected:
    void SetUp() override { openStore("Notes.storedata"); }

    // A fresh store in the file, with its notes and controller.
    void openStore(const std::string& file) {
        // The connections go first, so the old controller's signals are disconnected before it is
        // destroyed and no recorder writes into the reset lists.
        connections.clear();
        controller.reset();
        notes.clear();
        announcements.clear();
        selectionChanges = 0;
        coordinator = StoreCoordinator::open(testModel(), folder.file(file));
        context = coordinator->makeMainContext();
        for (int i = 1; i <= 6; ++i) {
            notes["n" + std::to_string(i)] = addNote(*context, "n" + std::to_string(i), i);
        }
        // The notes are saved before the controller is made, so the fetch finds them as stored
        // rows.
        context->save();
        controller = std::make_unique<ArrayController>(context, "Note");
        // The sort is set before any signal is connected, so its own announcement is never
        // recorded.
        controller->setSortDescriptors({{.keyPath = "count"}});
        connections.push_back(controller->arrangedObjectsWillChange().connect(
            [this](const ArrangedObjects& array, const Change& change) {
                record("will", array, change);
            }));
        connections.push_back(controller->arrangedObjectsDidChange().connect(
            [this](const ArrangedObjects& array, const Change& change) {
                record("did", array, change);
            }));
        connections.push_back(
            controller->selectionDidChange().connect([this] { ++selectionChanges; }));
    }

    void record(const std::string& phase, const ArrangedObjects& array, const Change& change) {
        announcements.push_back({phase, change.kind(), change.indexSet(),
                                 titles(array.allObjects()),
                                 titles(controller->selectedObjects())});
    }
    Titles arranged() const { return titles(controller->allObjects()); }
    ObjectList objects(const Titles& names) {
        ObjectList result;
        for (const auto& name : names) {
            result.push_back(notes.at(name));
        }
        return result;
    }
    std::shared_ptr<StoredObject> newNote(const std::string& title, std::int64_t count) {
        return notes[title] = addNote(*context, title, count);
    }

    TemporaryFolder folder;
    std::shared_ptr<StoreCoordinator> coordinator;
    std::shared_ptr<ObjectContext> context;
    std::map<std::string, std::shared_ptr<StoredObject>> notes;
    std::unique_ptr<ArrayController> controller;
    std::vector<Announcement> announcements;
    int selectionChanges = 0;
    std::vector<boost::signals2::scoped_connection> connections;
};

TEST_F(ArrayControllerTest, FetchArrangesTheMatchingObjectsAndAnnouncesEverythingChanged) {
    controller->setFetchPredicate(Key("count") >= 3);
    controller->setSortDescriptors({{.keyPath = "count", .ascending = false}});
    // Setting the predicate and the sort may announce changes, so only the fetch's announcements
    // are compared.
    announcements.clear();

    controller->fetch();

    EXPECT_EQ(arranged(), (Titles{"n6", "n5", "n4", "n3"}));
    EXPECT_EQ(controller->contentCount(), 4u);
    EXPECT_TRUE(controller->unarrangedContent().empty());
    // Everything-kind changes carry no indexes. The will entry shows an empty array because
    // nothing had been fetched yet.
    const std::vector<Announcement> expected = {
        {"will", Change::Kind::Everything, {}, {}, {}},
        {"did", Change::Kind::Everything, {}, {"n6", "n5", "n4", "n3"}, {}},
    };
    EXPECT_EQ(announcements, expected);
}

TEST_F(ArrayControllerTest, SortDescriptorsRearrangeAtOnceAndBadSettingsChangeNothing) {
    controller->fetch();
    announcements.clear();

    controller->setSortDescriptors({{.keyPath = "title", .ascending = false}});
    EXPECT_EQ(arranged(), (Titles{"n6", "n5", "n4", "n3", "n2", "n1"}));
    EXPECT_EQ(announcements.size(), 2u);

    announcements.clear();
    EXPECT_THROW(controller->setSortDescriptors({{.keyPath = "nosuch"}}), Tern::Error);
    EXPECT_THROW(controller->setFetchPredicate(Key("nosuch") == 1), Tern::Error);
    // Both the sort on an unknown key and the predicate on one threw, and the earlier title sort
    // stays in force, as the refetch shows.
    EXPECT_EQ(controller->sortDescriptors().at(0).keyPath, "title");
    controller->fetch();
    EXPECT_EQ(arranged(), (Titles{"n6", "n5", "n4", "n3", "n2", "n1"}));
    // An entity name the model lacks makes construction throw.
    EXPECT_THROW(ArrayController(context, "Nosuch"), Tern::Error);
}

TEST_F(ArrayControllerTest, RearrangingJudgesTheContentAgainAndDropsDeletedObjects) {
    controller->setFetchPredicate(Key("count") >= 3);
    controller->fetch();
    notes["n4"]->setValue("count", 1);
    notes["n3"]->setValue("count", 9);
    notes["n2"]->setValue("count", 8);  // never fetched, so not content
    context->deleteObject(notes["n5"]);
    announcements.clear();

    // Content was n3..n6. n5 is deleted and drops out. n4 at count 1 no longer matches but stays
    // content, unarranged. n3 at 9 now sorts after n6 at 6.
    controller->rearrangeObjects();
    EXPECT_EQ(arranged(), (Titles{"n6", "n3"}));
    EXPECT_EQ(titles(controller->unarrangedContent()), (Titles{"n4"}));
    ASSERT_EQ(announcements.size(), 2u);
    EXPECT_EQ(announcements[1].kind, Change::Kind::Everything);

    // n4 no longer matched but stayed content; n5 is gone for good.
    notes["n4"]->setValue("count", 7);
    controller->rearrangeObjects();
    EXPECT_EQ(arranged(), (Titles{"n6", "n4", "n3"}));
    EXPECT_EQ(controller->contentCount(), 3u);
    EXPECT_TRUE(controller->unarrangedContent().empty());
}

// Places are remembered before a sort change either by object or by index (n2 is at 1 and n5 at
// 4; 99 is past the end and ignored). Everything after the new first row then moves on by one, so
// n5's remembered place holds n4 and must not be trusted.
TEST_F(ArrayControllerTest, PlacesRememberedBeforeASortChangeAreTrustedOnlyWhileTheyHold) {
    const std::vector<std::pair<const char*, std::function<void()>>> rememberings = {
        {"by object",
         [&] {
             controller->willChangeSortValues(objects({"n2", "n5"}));
         }},
        {"by index",
         [&] {
             controller->willChangeSortValuesAt(IndexSet{1, 4, 99});
         }},
    };
    for (const auto& [how, remember] : rememberings) {
        openStore(std::string("Notes remembered ") + how + ".storedata");
        controller->fetch();
        remember();
        // Adding n0 at count 0 moves every row down by one. The expected order is the full sort by
        // count: n5 at -1, n0, n1, n3, n4, n6, then n2 at 10.
        controller->addObjects({newNote("n0", 0)});
        context->save();
        notes["n2"]->setValue("count", 10);
        notes["n5"]->setValue("count", -1);
        controller->rearrangeObjects();
        EXPECT_EQ(arranged(), (Titles{"n5", "n0", "n1", "n3", "n4", "n6", "n2"})) << how;
    }
}

// Many changed rows at once, as a drop or a batch of edits makes them: moved together into one
// place, scattered, tied with others (the row ID decides), deleted, or changed back to where they
// were. Rearranging must give what a fetch gives, and find the moved rows where they went.
TEST_F(ArrayControllerTest, ManyChangedRowsTakeThePlacesAFetchGivesThem) {
    // 294 more notes make 300 rows, so the blocks of forty below move among many rows that stay
    // put.
    for (int i = 7; i <= 300; ++i) {
        newNote("n" + std::to_string(i), i);
    }
    context->save();
    controller->fetch();
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::int64_t>> counts;  // note number, new count
        bool placesGiven;
    };
    std::vector<Case> cases = {
        {"a block dropped near the top", {}, true},
        {"the same block back at the end", {}, false},
        {"scattered both ways, with ties",
         {{3, 250}, {250, 3}, {100, 100}, {7, 301}, {8, 0}},
         true},
        {"the first and the last swapped", {{1, 400}, {300, -5}}, false},
    };
    // The two block cases are filled here. Notes n150..n189 first all get count 20, tying with n20
    // and with each other. Then the same forty get 1000..1039, putting them past n300.
    for (int i = 0; i < 40; ++i) {
        cases[0].counts.push_back({150 + i, 20});
        cases[1].counts.push_back({150 + i, 1000 + i});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectList changed;
        for (const auto& [number, count] : c.counts) {
            changed.push_back(notes.at("n" + std::to_string(number)));
        }
        // Only some cases name the changed rows beforehand. The others leave the controller to
        // find them, and both kinds must end in the fetched order.
        if (c.placesGiven) {
            controller->willChangeSortValuesAt(controller->indexSetOfObjects(changed, true));
        }
        for (const auto& [number, count] : c.counts) {
            notes.at("n" + std::to_string(number))->setValue("count", count);
        }
        controller->rearrangeObjects();
        const auto fetched = context->fetch(
            {.entityName = "Note", .sortDescriptors = controller->sortDescriptors()});
        // The sorted fetch is the reference: rearranging must give exactly its order, ties
        // included.
        EXPECT_EQ(arranged(), titles(fetched));
        IndexSet expected;
        for (std::size_t i = 0; i < fetched.size(); ++i) {
            if (std::find(changed.begin(), changed.end(), fetched[i]) != changed.end()) {
                expected.add(i);
            }
        }
        // The changed notes must be found at the indexes the reference fetch gives them.
        EXPECT_EQ(controller->indexSetOfObjects(changed, false), expected);
    }
    // After the cases, n160 is deleted and n161 drops to count 2, tying with n2. The arranged
    // order must still equal a fresh fetch.
    context->deleteObject(notes.at("n160"));
    notes.at("n161")->setValue("count", 2);
    controller->rearrangeObjects();
    EXPECT_EQ(arranged(),
              titles(context->fetch(
                  {.entityName = "Note", .sortDescriptors = controller->sortDescriptors()})));
}

TEST_F(ArrayControllerTest, AddedObjectsTakeTheirSortedPlacesAndOnlyMatchingOnesAreAnnounced) {
    controller->setFetchPredicate(Key("count") >= 3);
    controller->fetch();
    announcements.clear();

    // An unsaved note ties with n5 and counts as newer, so it comes after it.
    controller->addObject(newNote("x", 5));
    // The insertion index 3 is past n3, n4 and n5. The will entry shows the old array, the did
    // entry the new one.
    const std::vector<Announcement> expected = {
        {"will", Change::Kind::Insertion, {3}, {"n3", "n4", "n5", "n6"}, {}},
        {"did", Change::Kind::Insertion, {3}, {"n3", "n4", "n5", "x", "n6"}, {}},
    };
    EXPECT_EQ(announcements, expected);

    announcements.clear();
    // Of the four notes, low fails the predicate, and x and n3 are already content. Only z is
    // announced, at 5 after n6.
    controller->addObjects({newNote("low", 0), newNote("z", 10), notes["x"], notes["n3"]});
    ASSERT_EQ(announcements.size(), 2u);
    EXPECT_EQ(announcements[1].indexes, (IndexSet{5}));
    EXPECT_EQ(arranged(), (Titles{"n3", "n4", "n5", "x", "n6", "z"}));
    EXPECT_EQ(controller->contentCount(), 7u) << "the note that doesn't match is content";
    EXPECT_EQ(titles(controller->unarrangedContent()), (Titles{"low"}));

    announcements.clear();
    controller->addObjects({notes["low"], notes["z"]});
    EXPECT_TRUE(announcements.empty()) << "nothing new";

    // low was content all along, so rearranging alone places it between n4 and n5 once its count
    // of 4 matches.
    notes["low"]->setValue("count", 4);
    controller->rearrangeObjects();
    EXPECT_EQ(arranged(), (Titles{"n3", "n4", "low", "n5", "x", "n6", "z"}));

    // A Folder is not a Note: adding it throws and the content count stays 7.
    EXPECT_THROW(controller->addObject(context->insert("Folder")), Tern::Error);
    EXPECT_EQ(controller->contentCount(), 7u);
}

TEST_F(ArrayControllerTest, RemovalAnnouncesTheOldIndexesAndLeavesTheContextAlone) {
    controller->fetch();
    announcements.clear();

    controller->removeObjects(objects({"n5", "n2"}));
    // Removal announces the old positions, n2 at 1 and n5 at 4. Removing only takes them from the
    // controller; the notes stay in the context.
    const std::vector<Announcement> expected = {
        {"will", Change::Kind::Removal, {1, 4}, {"n1", "n2", "n3", "n4", "n5", "n6"}, {}},
        {"did", Change::Kind::Removal, {1, 4}, {"n1", "n3", "n4", "n6"}, {}},
    };
    EXPECT_EQ(announcements, expected);
    EXPECT_FALSE(notes["n5"]->isDeleted());

    announcements.clear();
    // Index 9 is past the four remaining rows and is skipped; index 3 removes n6.
    controller->removeObjectsAtArrangedObjectIndexes({3, 9});
    EXPECT_EQ(arranged(), (Titles{"n1", "n3", "n4"}));
    controller->removeObject(notes["n5"]);
    EXPECT_EQ(announcements.size(), 2u) << "removing what isn't held announces nothing";
    // Rearranging doesn't bring removed notes back, since removal took them out of the content as
    // well.
    controller->rearrangeObjects();
    EXPECT_EQ(arranged(), (Titles{"n1", "n3", "n4"}));
}

TEST_F(ArrayControllerTest, SelectingDropsIndexesPastTheEndAndReportsOnlyChanges) {
    controller->fetch();

    // Index 9 lies past the six rows and is dropped, leaving only 1. The change is signalled once
    // and reported as true.
    EXPECT_TRUE(controller->setSelectionIndexes({1, 9}));
    EXPECT_EQ(controller->selectionIndexes(), (IndexSet{1}));
    EXPECT_EQ(titles(controller->selectedObjects()), (Titles{"n2"}));
    EXPECT_EQ(selectionChanges, 1);

    // Setting the selection it already has returns false and signals nothing.
    EXPECT_FALSE(controller->setSelectionIndexes({1}));
    EXPECT_EQ(selectionChanges, 1);

    auto stranger = addNote(*context, "stranger", 3);
    // stranger is in the context but not in the controller, so it is skipped. n4 and n6 sit at 3
    // and 5.
    EXPECT_TRUE(controller->setSelectedObjects({notes["n6"], stranger, notes["n4"]}));
    EXPECT_EQ(controller->selectionIndexes(), (IndexSet{3, 5}));
    EXPECT_EQ(selectionChanges, 2);

    EXPECT_TRUE(controller->setSelectedObjects({}));
    EXPECT_TRUE(controller->selectionIndexes().empty());
}

TEST_F(ArrayControllerTest, TheSelectionFollowsItsObjectsAndNeverPicksNewOnes) {
    struct Case {
        std::string name;
        std::function<void()> change;
        Titles arranged;
        IndexSet selection;
        bool announced;
    };
    // Every case starts with n3 and n5 selected, at 2 and 4. The expected indexes follow those two
    // notes. A selection change is signalled only when their indexes move or a selected note
    // leaves.
    const Case cases[] = {
        {"insertion before",
         [&] { controller->addObject(newNote("first", 0)); },
         {"first", "n1", "n2", "n3", "n4", "n5", "n6"},
         {3, 5},
         true},
        {"insertion after",
         [&] { controller->addObject(newNote("last", 10)); },
         {"n1", "n2", "n3", "n4", "n5", "n6", "last"},
         {2, 4},
         false},
        {"removal of a selected object",
         [&] { controller->removeObject(notes["n3"]); },
         {"n1", "n2", "n4", "n5", "n6"},
         {3},
         true},
        {"removal of every selected object",
         [&] {
             controller->removeObjects(objects({"n3", "n5"}));
         },
         {"n1", "n2", "n4", "n6"},
         {},
         true},
        {"removal after",
         [&] { controller->removeObject(notes["n6"]); },
         {"n1", "n2", "n3", "n4", "n5"},
         {2, 4},
         false},
        {"reversed order",
         [&] { controller->setSortDescriptors({{.keyPath = "count", .ascending = false}}); },
         {"n6", "n5", "n4", "n3", "n2", "n1"},
         {1, 3},
         true},
        {"fetch again",
         [&] { controller->fetch(); },
         {"n1", "n2", "n3", "n4", "n5", "n6"},
         {2, 4},
         false},
        {"deletion in the context",
         [&] {
             context->deleteObject(notes["n1"]);
             context->deleteObject(notes["n5"]);
             controller->rearrangeObjects();
         },
         {"n2", "n3", "n4", "n6"},
         {1},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own store file, so one case's changes cannot reach the next.
        openStore(c.name + ".storedata");
        controller->fetch();
        controller->setSelectedObjects(objects({"n3", "n5"}));
        announcements.clear();
        selectionChanges = 0;

        c.change();

        EXPECT_EQ(arranged(), c.arranged);
        EXPECT_EQ(controller->selectionIndexes(), c.selection);
        EXPECT_EQ(selectionChanges, c.announced ? 1 : 0);
        ASSERT_FALSE(announcements.empty());
        EXPECT_EQ(announcements.back().selected, titles(controller->selectedObjects()))
            << "the selection is in step by the time the change is announced as done";
    }
}

TEST_F(ArrayControllerTest, FollowsTheContextsInsertionsAndDeletionsWhenAsked) {
    controller->setFetchPredicate(Key("count") >= 3);
    controller->fetch();
    // From here on, processPendingChanges feeds the context's insertions and deletions to the
    // controller.
    controller->setFollowsContextChanges(true);
    EXPECT_TRUE(controller->followsContextChanges());
    announcements.clear();

    addNote(*context, "x", 4);
    addNote(*context, "low", 1);
    context->insert("Folder");
    context->processPendingChanges();
    EXPECT_EQ(arranged(), (Titles{"n3", "n4", "x", "n5", "n6"}));
    EXPECT_EQ(controller->contentCount(), 5u) << "what doesn't match stays out";
    ASSERT_EQ(announcements.size(), 2u);
    EXPECT_EQ(announcements[1].kind, Change::Kind::Insertion);
    // x at count 4 lands at index 2, after n4. low fails the predicate and the Folder is another
    // entity, so neither arrives.
    EXPECT_EQ(announcements[1].indexes, (IndexSet{2}));

    announcements.clear();
    context->deleteObject(notes["n5"]);
    context->deleteObject(notes["n1"]);
    context->processPendingChanges();
    EXPECT_EQ(arranged(), (Titles{"n3", "n4", "x", "n6"}));
    ASSERT_EQ(announcements.size(), 2u);
    EXPECT_EQ(announcements[1].kind, Change::Kind::Removal);
    // Only n5 was arranged, at index 3. n1 never matched count >= 3 and was never content, so its
    // deletion adds no announcement.
    EXPECT_EQ(announcements[1].indexes, (IndexSet{3}));

    controller->setFollowsContextChanges(false);
    EXPECT_FALSE(controller->followsContextChanges());
    addNote(*context, "ignored", 5);
    context->deleteObject(notes["n3"]);
    context->processPendingChanges();
    // With following turned off, neither the new note nor the deletion of n3 reaches the arranged
    // objects.
    EXPECT_EQ(arranged(), (Titles{"n3", "n4", "x", "n6"}));
}

TEST_F(ArrayControllerTest, FollowsChangesReportedAsIDsOnceEach) {
    controller->setFetchPredicate(Key("count") >= 3);
    controller->fetch();
    controller->setFollowsContextChanges(true);
    // Another connection deletes n4 and adds a note; a merge reports both by ID.
    auto background = coordinator->newBackgroundContext();
    ContextChanges merged;
    background->performAndWait([&] {
        auto n4 = background->fetch({.entityName = "Note", .predicate = Key("title") == "n4"});
        merged.deletedIDs.push_back(n4.at(0)->objectID());
        background->deleteObject(n4.at(0));
        auto added = addNote(*background, "bg", 5);
        auto low = addNote(*background, "low", 1);
        background->save();
        // bg's ID is listed twice, so the test also checks that a repeated ID is inserted once.
        merged.insertedIDs = {added->objectID(), added->objectID(), low->objectID()};
    });
    announcements.clear();

    // The signal is fired by hand with the merged IDs. The removal of n4 at 1 and the insertion of
    // bg at 2 come as two will/did pairs, removal first.
    context->objectsDidChange()(merged);
    EXPECT_EQ(arranged(), (Titles{"n3", "n5", "bg", "n6"}));
    ASSERT_EQ(announcements.size(), 4u);
    EXPECT_EQ(announcements[1].kind, Change::Kind::Removal);
    EXPECT_EQ(announcements[1].indexes, (IndexSet{1}));
    EXPECT_EQ(announcements[3].kind, Change::Kind::Insertion);
    EXPECT_EQ(announcements[3].indexes, (IndexSet{2}));

    announcements.clear();
    // The same IDs again change nothing: n4 is already gone and bg is already held.
    context->objectsDidChange()(merged);
    EXPECT_EQ(arranged(), (Titles{"n3", "n5", "bg", "n6"}));
    EXPECT_TRUE(announcements.empty()) << "nothing is applied twice";
}

// The history controller derives from ArrayController and watches the selection it is given.
class WatchingController : public ArrayController {
  public:
    using ArrayController::ArrayController;
    // Records each index set it is given, then passes it on to the base setter.
    bool setSelectionIndexes(IndexSet indexes) override {
        given.push_back(indexes);
        return ArrayController::setSelectionIndexes(std::move(indexes));
    }
    std::vector<IndexSet> given;
};

TEST_F(ArrayControllerTest, SelectingObjectsGoesThroughTheOverridableIndexSetter) {
    WatchingController watching(context, "Note");
    watching.setSortDescriptors({{.keyPath = "count"}});
    watching.fetch();
    watching.setSelectedObjects(objects({"n2"}));
    watching.removeObject(notes["n1"]);
    // setSelectedObjects reaches the override with n2's index 1. The shift to 0 after n1's removal
    // does not go through it, yet the selection still follows n2.
    EXPECT_EQ(watching.given, (std::vector<IndexSet>{{1}}));
    EXPECT_EQ(watching.selectionIndexes(), (IndexSet{0}));
}

}  // namespace
}  // namespace Quillbox::Test
