// PasteboardContentsListController: the user lists, sorted by name, as the list pop-up and the
// list menus show them, and the operations on them that the list commands use. Its listChange is
// the announcement of the change being made to the arranged lists (an insertion, a removal, a
// move after a rename), set just before the change and cleared after it, for the menus that
// animate their items.
//
// Lifetime: the context must outlive it. Errors: store failures of fetches are thrown as
// Tern::Error; saves report theirs with a warning and keep the changes for the next save.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/model/PasteboardContentsList.h"
#include "platform/Clock.h"
#include "store/ArrayController.h"
#include "store/Change.h"

namespace Quillbox {

class PasteboardContentsListController : public ArrayController {
  public:
    // New lists are dated by `clock`, which must outlive the controller.
    PasteboardContentsListController(std::shared_ptr<ObjectContext> context, const Clock& clock);

    // Sorts by name and fetches.
    void syncWithMOC();

    // A new list created now; not saved.
    std::shared_ptr<PasteboardContentsList> createListNamed(const std::string& name,
                                                            const ByteArray& icon);
    std::shared_ptr<PasteboardContentsList> listNamed(const std::string& name);
    // The list created first, or none.
    std::shared_ptr<PasteboardContentsList> oldestList();
    // Deletes the list with its clippings and saves.
    void deleteList(const std::shared_ptr<PasteboardContentsList>& list);
    std::shared_ptr<PasteboardContentsList> listAt(std::size_t index) const {
        return std::static_pointer_cast<PasteboardContentsList>(objectAt(index));
    }
    std::vector<std::shared_ptr<PasteboardContentsList>> lists() const;

    const std::shared_ptr<Change>& listChange() const { return listChange_; }
    void setListChange(std::shared_ptr<Change> change) { listChange_ = std::move(change); }

    // Saves the context, warning when it fails.
    void save();

  private:
    const Clock& clock_;
    std::shared_ptr<Change> listChange_;
};

}  // namespace Quillbox
