#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "NotesStoreTest.h"
#include "store/ArraySearch.h"
#include "store/IndexSetSlots.h"
#include "store/ObjectArray.h"

namespace Quillbox::Test {
namespace {

using Index = ArraySearch::Index;
constexpr Index kNotFound = std::nullopt;

// Notes a..f; "abca" is the array of notes a, b, c, a, held by identity.
class ArrangedSearchTest : public NotesStoreTest {
  protected:
    void SetUp() override {
        NotesStoreTest::SetUp();
        for (const char* title : {"a", "b", "c", "d", "e", "f"}) {
            notes[title] = addNote(*context, title);
        }
    }
    ObjectArray array(const std::string& letters) {
        StoredObject::ObjectList list;
        for (char letter : letters) {
            list.push_back(notes.at(std::string(1, letter)));
        }
        return ObjectArray(list);
    }
    const StoredObject* note(char letter) { return notes.at(std::string(1, letter)).get(); }
    // The letter of a note, or '-' for none.
    char letterOf(const std::shared_ptr<StoredObject>& object) {
        for (const auto& [title, note] : notes) {
            if (note == object) {
                return title[0];
            }
        }
        return '-';
    }

    std::map<std::string, std::shared_ptr<StoredObject>> notes;
};

TEST_F(ArrangedSearchTest, FindsTheNearestOccurrenceToTheFormerIndexOnBothSides) {
    struct Case {
        std::string array;
        char object;
        Index formerIndex;
        Index expected;
    };
    const Case cases[] = {
        {"abcde", 'c', 2, 2},          // still there
        {"abcde", 'd', 2, 3},          // one up is checked before one down
        {"abcde", 'b', 2, 1},          //
        {"abcbe", 'b', 2, 3},          // two equally near: the one above wins
        {"abcdef", 'f', 1, 5},         // the lower side leaves the array first; the upper goes on
        {"abcdef", 'a', 4, 0},         // the upper side leaves first; the lower goes on
        {"abcde", 'f', 2, kNotFound},  // absent
        {"abcab", 'b', kNotFound, 1},  // no former index: the first occurrence
        {"abcab", 'b', 9, 1},          // a former index past the end: the same
        {"", 'a', 0, kNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.array + " " + c.object);
        EXPECT_EQ(ArraySearch::indexOfObject(array(c.array), note(c.object), c.formerIndex),
                  c.expected);
    }
}

TEST_F(ArrangedSearchTest, FindsFirstLastAndEveryOccurrence) {
    auto abcab = array("abcab");
    EXPECT_EQ(ArraySearch::indexOfObject(abcab, note('b'), true), Index(1));
    EXPECT_EQ(ArraySearch::indexOfObject(abcab, note('b'), false), Index(4));
    EXPECT_EQ(ArraySearch::lastIndexOfObject(abcab, note('a')), Index(3));
    EXPECT_EQ(ArraySearch::lastIndexOfObject(abcab, note('e')), kNotFound);
    EXPECT_EQ(ArraySearch::indexSetOfObject(abcab, note('a')), (IndexSet{0, 3}));
    EXPECT_TRUE(ArraySearch::indexSetOfObject(abcab, note('e')).empty());
}

TEST_F(ArrangedSearchTest, NeighboursWrapOnlyWhenAsked) {
    struct Case {
        std::string array;
        Index index;
        bool wrap;
        char after;
        char before;
    };
    const Case cases[] = {
        {"abc", 1, false, 'c', 'a'},     {"abc", 2, false, '-', 'b'},
        {"abc", 2, true, 'a', 'b'},      {"abc", 0, false, 'b', '-'},
        {"abc", 0, true, 'b', 'c'},      {"abc", kNotFound, false, 'a', 'c'},  // no index: the ends
        {"abc", 7, false, 'a', 'c'},  // out of range: the same
        {"", kNotFound, true, '-', '-'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.array + " at " + (c.index ? std::to_string(*c.index) : "none"));
        EXPECT_EQ(letterOf(ArraySearch::neighborAfterIndex(array(c.array), c.index, c.wrap)),
                  c.after);
        EXPECT_EQ(letterOf(ArraySearch::neighborBeforeIndex(array(c.array), c.index, c.wrap)),
                  c.before);
    }
}

TEST(IndexSetSlotsTest, SlotsFollowInsertedAndRemovedRows) {
    struct Case {
        IndexSet set;
        IndexSet changed;
        IndexSet afterInsertion;
        IndexSet afterRemoval;
    };
    const Case cases[] = {
        // Inserted rows {1, 3} are final indexes: the row at 2 passes both and lands at 4.
        {{2}, {1, 3}, {4}, {1}},
        {{0, 5}, {2, 3}, {0, 7}, {0, 3}},
        {{2, 3, 8}, {3}, {2, 4, 9}, {2, 7}},
        {{1, 4}, {0, 1, 2, 6}, {4, 8}, {1}},
        {{1}, {}, {1}, {1}},
    };
    for (const auto& c : cases) {
        IndexSet inserted = c.set;
        IndexSetSlots::insertSlots(inserted, c.changed);
        EXPECT_EQ(inserted, c.afterInsertion);
        IndexSet removed = c.set;
        IndexSetSlots::removeSlots(removed, c.changed);
        EXPECT_EQ(removed, c.afterRemoval);
    }
}

}  // namespace
}  // namespace Quillbox::Test
