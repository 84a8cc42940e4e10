/*
 * Tests how the search field's keys drive a list of three clippings. Up and down move the
 * selection into the results and ask the view to focus the table and scroll, Return pastes the
 * selection, and an empty result leaves the focus in the field. A search also selects its first
 * result once, and later additions never move that selection.
 */
#include <gtest/gtest.h>

#include "app/lists/ListsFixture.h"
#include "app/ui/SearchFieldController.h"

namespace Quillbox::Testing {
namespace {

using Texts = std::vector<std::string>;
using Command = SearchFieldController::Command;

// Records what the controller asks of the panel's widgets.
class RecordingView : public SearchFieldController::View {
  public:
    // Each widget call is logged by name, with the row for a scroll, so tests can compare the
    // exact order of calls.
    void focusTable() override { calls.push_back("table"); }
    void focusSearchField() override { calls.push_back("field"); }
    void scrollRowToVisible(std::size_t row) override {
        calls.push_back("scroll " + std::to_string(row));
    }
    void performCancelAction() override { calls.push_back("cancel"); }

    std::vector<std::string> calls;
};

class SearchFieldTest : public ListsFixture {
  protected:
    SearchFieldTest() {
        for (int i = 1; i <= 3; ++i) {
            addClipping("row " + std::to_string(i), i);
        }
    }
    void select(IndexSet rows) { queue().setSelectionIndexes(std::move(rows)); }

    RecordingView view;
    std::vector<StoredObject::ObjectList> pasted;
    // The controller pastes through a callback that records each list of clippings it was given.
    SearchFieldController field{queue(), view,
                                [this](const auto& clippings) { pasted.push_back(clippings); }};
};

TEST_F(SearchFieldTest, UpAndDownMoveIntoTheResults) {
    struct Case {
        IndexSet selection;
        Command command;
        IndexSet after;
        std::vector<std::string> calls;
    };
    // Down from no selection picks the first row and up the last. At an end the selection stays
    // and no scroll is asked for, and down from several rows goes below the last of them.
    const Case cases[] = {
        {{}, Command::MoveDown, {0}, {"table", "scroll 0"}},
        {{}, Command::MoveUp, {2}, {"table", "scroll 2"}},
        {{0}, Command::MoveDown, {1}, {"table", "scroll 1"}},
        {{1}, Command::MoveUp, {0}, {"table", "scroll 0"}},
        {{2}, Command::MoveDown, {2}, {"table"}},  // already at the last row
        {{0}, Command::MoveUp, {0}, {"table"}},
        {{0, 1}, Command::MoveDown, {2}, {"table", "scroll 2"}},
    };
    for (const auto& c : cases) {
        select(c.selection);
        view.calls.clear();
        EXPECT_TRUE(field.doCommand(c.command));
        EXPECT_EQ(queue().selectionIndexes(), c.after);
        EXPECT_EQ(view.calls, c.calls);
    }
    EXPECT_FALSE(field.doCommand(Command::Other));
}

TEST_F(SearchFieldTest, ReturnPastesTheSelectionAndEmptyResultsLeaveTheFocusInTheField) {
    select({});
    // Return with nothing selected is reported as not handled, and nothing is pasted.
    EXPECT_FALSE(field.doCommand(Command::InsertNewline));
    select({0, 2});
    EXPECT_TRUE(field.doCommand(Command::InsertNewline));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted.front(), queue().selectedObjects());

    panel->filters.search("nothing like it");
    view.calls.clear();
    // With no results, up and down aren't handled and the view isn't called at all.
    EXPECT_FALSE(field.doCommand(Command::MoveDown));
    EXPECT_FALSE(field.doCommand(Command::MoveUp));
    EXPECT_TRUE(view.calls.empty());

    // Clearing asks for the cancel action first, then returns focus to the field.
    field.clearSearchField();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"cancel", "field"}));
}

TEST_F(SearchFieldTest, ASearchSelectsItsFirstResultOnceAndNeverALaterCopy) {
    select({});
    panel->filters.search("row");
    EXPECT_EQ(queue().selectionIndexes(), (IndexSet{0}));
    // The newest clipping is shown first, so the selected first result is "row 3".
    EXPECT_EQ(shown().front(), "row 3");

    // A reversed list selects its last row, once the search (too short for the search index,
    // so read in slices) has found them all.
    panel->sort.reverseOrder(false);
    select({});
    panel->filters.search("ro");
    // Runs the pending slices of the search, so the last row exists before the selection is
    // checked.
    runLoop.runPending();
    EXPECT_EQ(queue().selectionIndexes(), (IndexSet{2}));

    // A search that finds nothing, then an unrelated change: the selection is not moved.
    controller->setAutoSelectsNewOrDuplicatedClippings(false);
    panel->filters.search("zzz");
    EXPECT_EQ(shown(), Texts{});
    addClipping("zzz later", 10);
    EXPECT_EQ(shown(), Texts{"zzz later"});
    EXPECT_TRUE(queue().selectionIndexes().empty());
    // Nor does the same text again, which reloads nothing.
    panel->filters.search("zzz");
    addClipping("zzz again", 11);
    EXPECT_TRUE(queue().selectionIndexes().empty());
}

}  // namespace
}  // namespace Quillbox::Testing
