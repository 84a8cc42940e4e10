/*
 * Turns the search field's editor commands into moves of the history's selection and a paste of
 * the selected clippings, and answers whether each was handled or is left to the field's editor.
 */
#include "app/ui/SearchFieldController.h"

namespace Quillbox {

bool SearchFieldController::doCommand(Command command) {
    switch (command) {
        case Command::MoveUp:
            return moveSelection(false);
        case Command::MoveDown:
            return moveSelection(true);
        case Command::InsertNewline: {
            auto selected = history_.selectedObjects();
            // Return with nothing selected is left to the editor.
            if (selected.empty()) {
                return false;
            }
            paste_(selected);
            return true;
        }
        case Command::Other:
            break;
    }
    return false;
}

// A selection of several rows collapses to one row past its edge: with 5 rows and rows 2 and 3
// selected, Down picks 4 and Up picks 1. At the first or last row the command still counts as
// handled, so the caret does not move either.
bool SearchFieldController::moveSelection(bool down) {
    const std::size_t count = history_.count();
    if (count == 0) {
        return false;
    }
    view_.focusTable();
    const IndexSet& selection = history_.selectionIndexes();
    std::size_t row;
    if (selection.empty()) {
        row = down ? 0 : count - 1;
    } else if (down) {
        if (selection.last() + 1 >= count) {
            return true;
        }
        row = selection.last() + 1;
    } else {
        if (selection.first() == 0) {
            return true;
        }
        row = selection.first() - 1;
    }
    // The row is scrolled into view only when the selection change took.
    if (history_.setSelectionIndexes({row})) {
        view_.scrollRowToVisible(row);
    }
    return true;
}

void SearchFieldController::clearSearchField() {
    view_.performCancelAction();
    view_.focusSearchField();
}

}  // namespace Quillbox
