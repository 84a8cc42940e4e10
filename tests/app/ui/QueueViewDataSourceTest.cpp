/*
 * Tests dragging rows of the clipping list to new places. A drop between rows moves the dragged
 * rows there in the manual order, while a drop on a row or with no drag is refused, and the order
 * survives a save and restart. Under any sort but the manual one, drops are refused.
 */
#include <gtest/gtest.h>

#include "app/lists/ListsFixture.h"

namespace Quillbox::Testing {
namespace {

using Texts = std::vector<std::string>;

class DropRowsTest : public ListsFixture {
  protected:
    DropRowsTest() {
        // Created a, b, c, d, e: the manual order shows the newest first while no rank is set.
        for (const char* text : {"e", "d", "c", "b", "a"}) {
            // The second argument runs from 6 for "e" up to 10 for "a".
            addClipping(text, 10 - text[0] + 'a');
        }
    }
    QueueViewDataSource& source() { return panel->dataSource; }
};

TEST_F(DropRowsTest, RowsDroppedAboveARowTakeThatPlaceInTheManualOrder) {
    ASSERT_EQ(shown(), (Texts{"a", "b", "c", "d", "e"}));
    ASSERT_TRUE(source().reorderingEnabled());
    // Dragging rows 3 and 4 ("d", "e") and dropping them above row 1 puts them right before "b".
    auto items = source().beginDrag({3, 4});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].types() == std::vector<std::string>{"Quillbox.LocalDragAndDropType"});
    EXPECT_FALSE(source().validateDrop(1, true)) << "on a row";
    EXPECT_TRUE(source().acceptDrop(1, false));
    EXPECT_EQ(shown(), (Texts{"a", "d", "e", "b", "c"}));
    source().endDrag();
    EXPECT_FALSE(source().validateDrop(1, false)) << "no drag";

    // The drop leaves the ranks to the next save.
    EXPECT_TRUE(context().hasChanges());
    context().save();

    // Where they already are: refused, nothing written.
    source().beginDrag({1, 2});
    // Rows 1 and 2 dropped above row 3 would land where they already are, so the drop is refused
    // and nothing becomes unsaved.
    EXPECT_FALSE(source().acceptDrop(3, false));
    EXPECT_FALSE(context().hasChanges());
    source().endDrag();

    restart();
    EXPECT_EQ(shown(), (Texts{"a", "d", "e", "b", "c"}));
}

TEST_F(DropRowsTest, AReversedManualListTakesDropsToo) {
    // In the reversed list, a drop at row 0 moves the row to the top, and a drop at 5, past the
    // last row, moves it to the end.
    panel->sort.reverseOrder(false);
    ASSERT_EQ(shown(), (Texts{"e", "d", "c", "b", "a"}));
    source().beginDrag({4});
    EXPECT_TRUE(source().acceptDrop(0, false));
    EXPECT_EQ(shown(), (Texts{"a", "e", "d", "c", "b"}));
    source().beginDrag({2});
    EXPECT_TRUE(source().acceptDrop(5, false));
    EXPECT_EQ(shown(), (Texts{"a", "e", "c", "b", "d"}));
}

TEST_F(DropRowsTest, OnlyTheManualOrderTakesDrops) {
    panel->sort.selectSort(1);
    EXPECT_FALSE(source().reorderingEnabled());
    source().beginDrag({0});
    EXPECT_FALSE(source().validateDrop(3, false));
    EXPECT_FALSE(source().acceptDrop(3, false));
}

}  // namespace
}  // namespace Quillbox::Testing
