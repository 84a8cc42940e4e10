/*
 * Tests the index bookkeeping that describes changes to an ordered list of objects. `IndexSet`
 * holds sorted, unique indexes, and `ArraySearch` finds objects in a list by identity. `Change`
 * and `MovementChange` fill their indexes through a handler that is called with the array and a
 * phase flag: true before the change, false after it. The fixture inserts unsaved notes a to e and
 * turns letter strings into lists of those notes.
 */
#include <gtest/gtest.h>

#include <map>

#include "NotesStoreTest.h"
#include "store/ArraySearch.h"
#include "store/Change.h"
#include "store/MovementChange.h"
#include "store/ObjectArray.h"

namespace Quillbox::Test {
namespace {

using ObjectList = StoredObject::ObjectList;

TEST(IndexSetTest, KeepsIndexesSortedAndUnique) {
    // Duplicates collapse and input order does not matter: {5, 1, 3, 1} holds 1, 3, 5.
    IndexSet set{5, 1, 3, 1};
    EXPECT_EQ(set.indexes(), (std::vector<std::size_t>{1, 3, 5}));
    set.add(3);
    set.add(0);
    set.add(9);
    EXPECT_EQ(set.indexes(), (std::vector<std::size_t>{0, 1, 3, 5, 9}));
    EXPECT_TRUE(set.contains(5));
    EXPECT_FALSE(set.contains(4));
    EXPECT_EQ(set.first(), 0u);
    EXPECT_EQ(set.last(), 9u);
    // `range(start, count)`: `range(2, 3)` is 2, 3, 4, and a count of zero gives an empty set.
    EXPECT_EQ(IndexSet::range(2, 3), (IndexSet{2, 3, 4}));
    EXPECT_TRUE(IndexSet::range(7, 0).empty());
}

// Notes a..e in an unsaved context; the arrays hold them by identity.
class ArrayFixture : public NotesStoreTest {
  protected:
    void SetUp() override {
        open();
        for (const char* title : {"a", "b", "c", "d", "e"}) {
            notes[title] = addNote(*context, title);
        }
    }
    // "abca" is the list of notes a, b, c, a.
    ObjectList list(const std::string& letters) {
        ObjectList result;
        for (char letter : letters) {
            // `notes.at` throws for any letter outside a to e.
            result.push_back(notes.at(std::string(1, letter)));
        }
        return result;
    }
    ObjectArray array(const std::string& letters) { return ObjectArray(list(letters)); }

    std::map<std::string, std::shared_ptr<StoredObject>> notes;
};

using ArraySearchTest = ArrayFixture;

TEST_F(ArraySearchTest, FindsEachObjectAsOftenAsItIsListedFromTheChosenSide) {
    struct Case {
        std::string array;
        std::string objects;
        bool forward;
        IndexSet expected;
    };
    // Each listed object claims one matching position, searched from the chosen side. "aa"
    // backward in "abab" takes 2, then 0. "aaa" forward finds only two a's, giving {0, 2}. "ba" in
    // "aab" gives {0, 2} forward and {1, 2} backward.
    const Case cases[] = {
        {"abcd", "db", true, {1, 3}}, {"abcd", "db", false, {1, 3}}, {"abab", "a", true, {0}},
        {"abab", "a", false, {2}},    {"abab", "aa", false, {0, 2}}, {"abab", "aaa", true, {0, 2}},
        {"abcd", "e", true, {}},      {"abcd", "", true, {}},        {"", "ab", false, {}},
        {"aab", "ba", true, {0, 2}},  {"aab", "ba", false, {1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArraySearch::indexSetOfObjects(list(c.array), list(c.objects), c.forward),
                  c.expected)
            << c.objects << " in " << c.array << (c.forward ? " forward" : " backward");
    }
}

using ChangeTest = ArrayFixture;

TEST_F(ChangeTest, MakeKeepsKindAndIndexesAndHasNoHandler) {
    auto change = Change::make(Change::Kind::Removal, {4, 2});
    EXPECT_EQ(change->kind(), Change::Kind::Removal);
    EXPECT_EQ(change->indexSet(), (IndexSet{2, 4}));
    // A change made this way has no handler until it is told what to find.
    EXPECT_FALSE(change->observe());
    EXPECT_EQ(static_cast<int>(Change::Kind::Everything), 1);
    EXPECT_EQ(static_cast<int>(Change::Kind::Move), 5);
}

TEST_F(ChangeTest, FindsTheObjectsOnlyInTheNamedPhase) {
    for (bool beforeChange : {true, false}) {
        SCOPED_TRACE(beforeChange ? "before" : "after");
        auto change = Change::make(Change::Kind::Insertion, {});
        // The arguments are the objects, a forward flag and the phase to search in. Here the phase
        // alternates between before and after.
        change->willFindIndexSetOfObjects(list("c"), true, beforeChange);
        ObjectArray before = array("abd");
        ObjectArray after = array("abcd");
        // This first call passes the other phase's flag and must be ignored. In the named phase,
        // "abd" has no c, which gives an empty set, while "abcd" gives {2}.
        change->observe()(beforeChange ? after : before, !beforeChange);
        EXPECT_TRUE(change->indexSet().empty()) << "ran in the other phase";
        change->observe()(beforeChange ? before : after, beforeChange);
        EXPECT_EQ(change->indexSet(), beforeChange ? IndexSet{} : IndexSet{2});
    }
}

TEST_F(ChangeTest, SearchesFromTheBackWhenAskedAndReplacesTheIndexes) {
    auto change = Change::make(Change::Kind::Removal, {7});
    change->willFindIndexSetOfObjects(list("a"), false, true);
    // The backward search finds the last a, at 3, and that result replaces the {7} the change was
    // made with.
    change->observe()(array("abca"), true);
    EXPECT_EQ(change->indexSet(), (IndexSet{3}));
}

TEST_F(ChangeTest, TheHandlerNeitherKeepsItsChangeAliveNorWritesIntoItOnceGone) {
    auto change = Change::make(Change::Kind::Insertion, {});
    change->willFindIndexSetOfObjects(list("a"), true, false);
    Change::Handler handler = change->observe();
    std::weak_ptr<Change> weak = change;
    change.reset();
    // The handler does not own its change, so dropping `change` frees it.
    EXPECT_TRUE(weak.expired());
    handler(array("ab"), false);  // the sanitizer build fails on a write into the freed change
}

using MovementChangeTest = ArrayFixture;

TEST_F(MovementChangeTest, FindsWhereTheMovedObjectsWentAndLetsThemGo) {
    struct Case {
        std::string before;
        IndexSet from;
        std::string after;
        bool forward;
        IndexSet to;
    };
    const Case cases[] = {
        {"abcde", {0}, "bcdea", true, {4}},
        {"abcde", {1, 3}, "dacbe", true, {0, 3}},
        // The moved object is listed twice in the new array; the side of the search decides.
        {"abcde", {0}, "abaed", true, {0}},
        {"abcde", {0}, "abaed", false, {2}},
        // A moved object that left the array has no new place.
        {"abcde", {0, 1}, "bcde", true, {0}},
        // Indexes past the end of the array are not read.
        {"abc", {1, 9}, "bac", true, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + " -> " + c.after);
        // The before phase records the objects at the old indexes. The after phase looks them up
        // in the new array, sets `toIndexSet` and releases them. In "dacbe", b and d land at 3 and
        // 0. In the last case, index 9 is skipped and b is found at 0.
        auto move = MovementChange::moveFrom(c.from);
        EXPECT_EQ(move->kind(), Change::Kind::Move);
        EXPECT_EQ(move->fromIndexSet(), c.from);
        move->willFindToIndexSetAfterChangeViaForwardSearch(c.forward);
        move->observe()(array(c.before), true);
        ASSERT_TRUE(move->movedObjects());
        EXPECT_FALSE(move->toIndexSet());
        move->observe()(array(c.after), false);
        EXPECT_EQ(move->toIndexSet(), c.to);
        EXPECT_FALSE(move->movedObjects());
        EXPECT_EQ(move->indexSet(), c.from) << "the old indexes stay";
    }
}

TEST_F(MovementChangeTest, AKnownDestinationIsKept) {
    // Because the destination is already given, the before phase records no objects and {3} stays.
    auto move = MovementChange::moveFrom({0}, IndexSet{3});
    move->willFindToIndexSetAfterChangeViaForwardSearch(true);
    move->observe()(array("abcd"), true);
    EXPECT_FALSE(move->movedObjects());
    move->observe()(array("bcda"), false);
    EXPECT_EQ(move->toIndexSet(), (IndexSet{3}));
}

TEST_F(MovementChangeTest, WithoutTheBeforePhaseTheDestinationStaysUnknown) {
    auto move = MovementChange::moveFrom({0});
    move->willFindToIndexSetAfterChangeViaForwardSearch(true);
    // With no recorded objects, the after phase has nothing to look up.
    move->observe()(array("bcda"), false);
    EXPECT_FALSE(move->toIndexSet());
    // The next full round still finds it.
    move->observe()(array("abcd"), true);
    move->observe()(array("bcda"), false);
    EXPECT_EQ(move->toIndexSet(), (IndexSet{3}));
}

}  // namespace
}  // namespace Quillbox::Test
