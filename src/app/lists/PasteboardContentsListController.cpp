/*
 * Runs the list controller's fetches and edits on its context. The arranged lists follow context
 * changes in name order. Lookups by name or age query the context directly rather than the
 * arranged array, so they also find lists not yet arranged. Deletion saves at once; creation
 * leaves saving to the caller.
 */
#include "app/lists/PasteboardContentsListController.h"

#include "app/model/PasteboardModel.h"
#include "platform/Warning.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox {

PasteboardContentsListController::PasteboardContentsListController(
    std::shared_ptr<ObjectContext> context, const Clock& clock)
    : ArrayController(std::move(context), EntityName::kList), clock_(clock) {}

void PasteboardContentsListController::syncWithMOC() {
    // Set before the first fetch so that later changes to lists in the context reach the arranged
    // array.
    setFollowsContextChanges(true);
    setSortDescriptors({{.keyPath = "name", .ascending = true}});
    fetch();
}

std::shared_ptr<PasteboardContentsList> PasteboardContentsListController::createListNamed(
    const std::string& name, const ByteArray& icon) {
    // The creation date is the controller's clock reading, converted from seconds since 1970.
    return PasteboardContentsList::createWithName(name, icon, *context(),
                                                  dateFromSecondsSince1970(clock_.now()));
}

std::shared_ptr<PasteboardContentsList> PasteboardContentsListController::listNamed(
    const std::string& name) {
    // With a limit of 1, when several lists share the name, whichever one the store returns first
    // is answered.
    auto found =
        context()->fetch<PasteboardContentsList>({.entityName = EntityName::kList,
                                                  .predicate = Quillbox::Key("name") == Value(name),
                                                  .limit = 1});
    return found.empty() ? nullptr : found.front();
}

std::shared_ptr<PasteboardContentsList> PasteboardContentsListController::oldestList() {
    // Ascending creation date with a limit of 1 gives the earliest list; lists created at the same
    // moment fall to the store's order.
    auto found = context()->fetch<PasteboardContentsList>(
        {.entityName = EntityName::kList,
         .sortDescriptors = {{.keyPath = "creationDate", .ascending = true}},
         .limit = 1});
    return found.empty() ? nullptr : found.front();
}

void PasteboardContentsListController::deleteList(
    const std::shared_ptr<PasteboardContentsList>& list) {
    context()->deleteObject(list);
    save();
}

std::vector<std::shared_ptr<PasteboardContentsList>> PasteboardContentsListController::lists()
    const {
    std::vector<std::shared_ptr<PasteboardContentsList>> result;
    // Copies the arranged lists in their current name order; an empty controller gives an empty
    // vector.
    for (std::size_t index = 0; index < count(); ++index) {
        result.push_back(listAt(index));
    }
    return result;
}

void PasteboardContentsListController::save() {
    // A failed save is reported but not passed on, so the caller cannot tell it from a good one.
    try {
        context()->save();
    } catch (const Tern::Error& error) {
        printWarning("Could not save the lists: " + error.message());
    }
}

}  // namespace Quillbox
