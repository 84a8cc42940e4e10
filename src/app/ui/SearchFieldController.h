// SearchFieldController: keyboard navigation from the panel's search field into the results.
// Up and Down move the focus to the table and the selection one row (with no selection, Up picks
// the last row and Down the first), Return pastes the selected clippings; the field's cancel
// button clears the field the standard way and keeps the focus in it.
//
// Lifetime: the history and the view must outlive it. Main thread only.
#pragma once

#include <cstddef>
#include <functional>

#include "store/ArrayController.h"

namespace Quillbox {

class SearchFieldController {
  public:
    // The search field's editor commands.
    enum class Command { MoveUp, MoveDown, InsertNewline, Other };

    // What the controller asks of the panel's widgets.
    class View {
      public:
        virtual ~View() = default;
        virtual void focusTable() = 0;
        virtual void focusSearchField() = 0;
        virtual void scrollRowToVisible(std::size_t row) = 0;
        // What the cancel button did before it was taken over: clears the field.
        virtual void performCancelAction() = 0;
    };
    using Paste = std::function<void(const ArrayController::ObjectList& clippings)>;

    SearchFieldController(ArrayController& history, View& view, Paste paste)
        : history_(history), view_(view), paste_(std::move(paste)) {}

    // Answers whether the command was handled (otherwise the field's editor handles it).
    bool doCommand(Command command);
    // The cancel button's action.
    void clearSearchField();

  private:
    bool moveSelection(bool down);

    ArrayController& history_;
    View& view_;
    Paste paste_;
};

}  // namespace Quillbox
