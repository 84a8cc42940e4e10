#include <gtest/gtest.h>

#include "ListsFixture.h"
#include "app/lists/SortController.h"

namespace Quillbox::Testing {
namespace {

using Texts = std::vector<std::string>;

TEST(SortTagTest, ChoosingAPrimaryTagPicksTheSecondaryByTheRule) {
    UserDefaults defaults;
    AllList list(defaults);
    struct Case {
        int primary;
        int secondary;
        int chosen;
        int newPrimary;
        int newSecondary;
    };
    const Case cases[] = {
        {5, 0, 4, 4, 1},  // manual never becomes a secondary: creation date does
        {2, 0, 6, 6, 1},  // nor does the shortcut order
        {6, 1, 7, 7, 1},  // nor favourites on top
        {3, 0, 7, 7, 3},  // an order with many ties keeps the previous as its secondary
        {1, 0, 2, 2, 1}, {4, 1, 7, 7, 4},
        {7, 3, 3, 3, 0},  // orders without ties need none
        {7, 3, 5, 5, 0}, {4, 3, 1, 1, 0},
        {7, 3, 7, 7, 3},  // the same primary again changes nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.primary) + "/" + std::to_string(c.secondary) + " then " +
                     std::to_string(c.chosen));
        list.setSortTag1(c.primary);
        list.setSortTag2(c.secondary);
        SortController::addNewSortTag(c.chosen, list);
        EXPECT_EQ(list.sortTag1(), c.newPrimary);
        EXPECT_EQ(list.sortTag2(), c.newSecondary);
    }
}

TEST(SortTagTest, EachOrderNamesTheKeysItReads) {
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {1, {"creationDate"}},
        {2, {"shortcut"}},
        {3, {"lastUseDate"}},
        {4, {"useCount"}},
        {5, {"rankInList", "creationDate"}},
        {6, {"list.name"}},
        {7, {"name", "itemsWrapper.string"}},
        {0, {}},
        {8, {}},
    };
    for (const auto& [tag, keys] : cases) {
        EXPECT_EQ(SortController::contentsKeysUsedBySortTag(tag), keys) << tag;
    }
}

class SortControllerTest : public ListsFixture {
  protected:
    SortControllerTest() {
        auto work = addList("Work");
        // text, created, last used, use count
        add("b", 1, 40, 2, nullptr);
        add("d", 2, 10, 7, work);
        add("a", 3, 30, 2, nullptr);
        add("c", 4, 20, 0, work);
    }
    void add(const std::string& text, double created, double used, std::uint64_t uses,
             const std::shared_ptr<PasteboardContentsList>& list) {
        auto clipping = addClipping(text, created, list);
        clipping->setLastUseDate(dateFromSecondsSince1970(used));
        clipping->setUseCount(uses);
        context().save();
    }
    SortController& sort() { return panel->sort; }
};

TEST_F(SortControllerTest, ChoosingFromTheMenuSortsTheHistoryAndRemembersIt) {
    struct Case {
        int chosen;
        bool reverse;
        Texts order;
    };
    const Case cases[] = {
        {1, false, {"c", "a", "d", "b"}},  // newest first
        {1, true, {"b", "d", "a", "c"}},
        {3, false, {"b", "a", "c", "d"}},  // last used first
        {4, false, {"d", "b", "a", "c"}},  // most used first; ties by last use (the secondary)
        {4, true, {"c", "a", "b", "d"}},
        {7, false, {"a", "b", "c", "d"}},
        {7, true, {"d", "c", "b", "a"}},
        {6, false, {"c", "d", "a", "b"}},  // starred first; ties alphabetically
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chosen) + (c.reverse ? " reversed" : ""));
        sort().selectSort(c.chosen);
        sort().reverseOrder(!c.reverse);
        EXPECT_EQ(shown(), c.order);
    }
    restart();
    EXPECT_EQ(current()->sortTag1(), 6);
    EXPECT_EQ(current()->sortTag2(), 7);
    EXPECT_EQ(shown(), (Texts{"c", "d", "a", "b"}));
}

TEST_F(SortControllerTest, TheMenuChecksThePrimaryAndMarksTheSecondary) {
    sort().selectSort(3);
    sort().selectSort(7);
    sort().reverseOrder(false);
    auto validate = [&](int tag, const std::string& title, bool reverseItem = false) {
        SortController::MenuItem item{.tag = tag, .isReverseItem = reverseItem, .title = title};
        sort().updateMenuItem(item);
        return item;
    };
    auto primary = validate(7, "Alphabetical");
    EXPECT_TRUE(primary.checked);
    EXPECT_EQ(primary.title, "Alphabetical");
    auto secondary = validate(3, "Recently Used");
    EXPECT_TRUE(secondary.checked);
    EXPECT_EQ(secondary.title, "Recently Used (Secondary)");
    // Validated again, the mark is not doubled; an item that lost it drops it.
    EXPECT_EQ(validate(3, "Recently Used (Secondary)").title, "Recently Used (Secondary)");
    auto other = validate(1, "Newest (Secondary)");
    EXPECT_FALSE(other.checked);
    EXPECT_EQ(other.title, "Newest");
    EXPECT_TRUE(validate(0, "Reverse", true).checked);

    EXPECT_TRUE(validate(6, "Favorites").enabled);
    show(panel->displayLists.unstarredList());
    EXPECT_FALSE(validate(6, "Favorites").enabled);
    show(panel->displayLists.favoritesList(panel->lists.listNamed("Work")));
    EXPECT_FALSE(validate(6, "Favorites").enabled);
    EXPECT_TRUE(validate(0, "Reverse", true).enabled);
}

TEST_F(SortControllerTest, ARenamedClippingMovesAMomentLaterToItsAlphabeticalPlace) {
    sort().selectSort(7);
    std::vector<std::pair<IndexSet, std::optional<IndexSet>>> moves;
    std::shared_ptr<MovementChange> last;
    auto watching = sort().rowsWillMove().connect(
        [&](const std::shared_ptr<MovementChange>& change) { last = change; });
    int scrolls = 0;
    auto scrolling = sort().scrollToSelectedRow().connect([&] { ++scrolls; });

    storedText("a")->setName("zed");
    context().save();
    runLoop.runPending();
    EXPECT_EQ(shown(), (Texts{"a", "b", "c", "d"})) << "moved before the delay";
    runLoop.advance(SortController::kMoveDelay);
    EXPECT_EQ(shown(), (Texts{"b", "c", "d", "a"}));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->fromIndexSet(), (IndexSet{0}));
    EXPECT_EQ(last->toIndexSet(), (IndexSet{3}));
    runLoop.advance(1);
    EXPECT_EQ(scrolls, 0) << "only a freshly copied, selected clipping is scrolled to";

    // Renamed, then deleted before the move: the others still move, the deleted one is skipped.
    storedText("b")->setName("zz");
    storedText("c")->setName("zzz");
    context().save();
    runLoop.runPending();
    context().deleteObject(storedText("c"));
    context().save();
    runLoop.advance(SortController::kMoveDelay);
    EXPECT_EQ(shown(), (Texts{"d", "a", "b"}));
}

TEST_F(SortControllerTest, AFreshSelectedClippingIsScrolledToAfterItMoves) {
    sort().selectSort(7);
    int scrolls = 0;
    auto scrolling = sort().scrollToSelectedRow().connect([&] { ++scrolls; });
    copyText("m");
    runLoop.runPending();
    auto fresh = storedText("m");
    ASSERT_EQ(queue().selectedObjects(), StoredObject::ObjectList{fresh});
    fresh->setName("0 first");
    context().save();
    runLoop.runPending();
    runLoop.advance(SortController::kMoveDelay);
    EXPECT_EQ(shown().front(), "m");
    EXPECT_EQ(scrolls, 0);
    runLoop.advance(SortController::kMoveDelay);
    EXPECT_EQ(scrolls, 1);
}

// What the program itself changes in clippings (a paste, a duplicate copy, filing) moves their rows
// to their sorted places, announced as moves, when the shown order reads the changed values, and
// leaves the rows alone otherwise.
struct ProgramChangeCase {
    enum class Action { Paste, CopyDuplicate, FileInNewList } action;
    std::string text;
    int tag;
    bool reverse;
    Texts before;
    Texts after;
    // The announced move, from and to; none when nothing is announced.
    std::optional<std::pair<IndexSet, IndexSet>> move;
    // An order chosen before `tag`, which becomes its secondary order (0: none).
    int chosenFirst = 0;
};

class ProgramChangeTest : public SortControllerTest,
                          public ::testing::WithParamInterface<ProgramChangeCase> {};

TEST_P(ProgramChangeTest, MovesRowsWhereTheShownOrderReadsTheChange) {
    const auto& c = GetParam();
    if (c.chosenFirst != 0) {
        sort().selectSort(c.chosenFirst);
    }
    sort().selectSort(c.tag);
    sort().reverseOrder(!c.reverse);
    ASSERT_EQ(shown(), c.before);
    std::vector<std::shared_ptr<MovementChange>> moves;
    auto watching = sort().rowsWillMove().connect(
        [&](const std::shared_ptr<MovementChange>& change) { moves.push_back(change); });
    switch (c.action) {
        using enum ProgramChangeCase::Action;
        case Paste:
            controller->updateUseStatisticsOfPastedContents({storedText(c.text)});
            break;
        case CopyDuplicate:
            defaults.setBool(true, "RejectDuplicates");
            defaults.setBool(true, "UpdateClippingDatesWhenDuplicateRejected");
            copyText(c.text);
            runLoop.runPending();
            break;
        case FileInNewList:
            EXPECT_TRUE(controller->switchContents({storedText(c.text)}, addList("Zeta")));
            break;
    }
    // The rows as shown, before anything fetches the history again.
    Texts rows;
    for (const auto& object : queue().allObjects()) {
        rows.push_back(
            std::static_pointer_cast<PasteboardContents>(object)->itemsWrapper()->string().value());
    }
    EXPECT_EQ(rows, c.after);
    if (c.move) {
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0]->fromIndexSet(), c.move->first);
        EXPECT_EQ(moves[0]->toIndexSet(), c.move->second);
    } else {
        EXPECT_TRUE(moves.empty());
    }
    EXPECT_EQ(storedTexts().size(), 4u) << "a duplicate adds no clipping";
    restart();
    EXPECT_EQ(shown(), c.after) << "as stored";
}

using Move = std::pair<IndexSet, IndexSet>;
using enum ProgramChangeCase::Action;
// Tag, reversed, the rows before and after, the move (from, to) if any, an order chosen before.
const ProgramChangeCase kProgramChangeCases[] = {
    // Pasting renews the last use and counts one more use.
    {Paste, "c", 3, false, {"b", "a", "c", "d"}, {"c", "b", "a", "d"}, Move{{2}, {0}}, 0},
    {Paste, "c", 3, true, {"d", "c", "a", "b"}, {"d", "a", "b", "c"}, Move{{1}, {3}}, 0},
    {Paste, "b", 4, false, {"d", "a", "b", "c"}, {"d", "b", "a", "c"}, Move{{2}, {1}}, 0},
    {Paste, "c", 1, false, {"c", "a", "d", "b"}, {"c", "a", "d", "b"}, std::nullopt, 0},
    // A rejected duplicate renews both dates; the secondary order counts too. While the kept
    // clipping moves, the rejected copy still shows in its place (the top when not reversed).
    {CopyDuplicate, "b", 1, false, {"c", "a", "d", "b"}, {"b", "c", "a", "d"}, Move{{4}, {1}}, 0},
    {CopyDuplicate, "b", 1, true, {"b", "d", "a", "c"}, {"d", "a", "c", "b"}, Move{{0}, {3}}, 0},
    {CopyDuplicate, "b", 4, false, {"d", "a", "b", "c"}, {"d", "b", "a", "c"}, Move{{2}, {1}}, 0},
    {CopyDuplicate, "b", 7, false, {"a", "b", "c", "d"}, {"a", "b", "c", "d"}, std::nullopt, 4},
    // Filing changes the list's name the favourites order reads.
    {FileInNewList, "a", 6, false, {"c", "d", "a", "b"}, {"a", "c", "d", "b"}, Move{{2}, {0}}, 0},
    {FileInNewList, "a", 1, false, {"c", "a", "d", "b"}, {"c", "a", "d", "b"}, std::nullopt, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgramChangeTest, ::testing::ValuesIn(kProgramChangeCases));

TEST_F(SortControllerTest, FilingOutOfTheShownListRemovesTheRowsWithoutAMove) {
    show(panel->displayLists.favoritesList(panel->lists.listNamed("Work")));
    sort().selectSort(6);
    ASSERT_EQ(shown(), (Texts{"c", "d"}));
    int moves = 0;
    auto watching =
        sort().rowsWillMove().connect([&](const std::shared_ptr<MovementChange>&) { ++moves; });
    std::vector<IndexSet> removals;
    auto removing = queue().arrangedObjectsDidChange().connect(
        [&](const ArrangedObjects&, const Change& change) {
            if (change.kind() == Change::Kind::Removal) {
                removals.push_back(change.indexSet());
            }
        });
    auto zeta = addList("Zeta");
    EXPECT_TRUE(controller->switchContents({storedText("d")}, zeta));
    EXPECT_EQ(removals, (std::vector<IndexSet>{{1}}));
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(queue().count(), 1u);
    restart();
    EXPECT_EQ(shown(), (Texts{"c"}));
    EXPECT_EQ(storedText("d")->list(), panel->lists.listNamed("Zeta"));
}

}  // namespace
}  // namespace Quillbox::Testing
