#include "app/ui/PanelFilterController.h"

#include "app/model/PasteboardContentsApp.h"

namespace Quillbox {

PanelFilterController::PanelFilterController(DisplayListController& displayLists,
                                             ArrayController& history,
                                             ArrayController& applications)
    : displayLists_(displayLists), history_(history), applications_(applications) {
    historyConnection_ = history_.arrangedObjectsDidChange().connect(
        [this](const ArrangedObjects&, const Change&) { selectFirstResult(); });
}

bool PanelFilterController::redisplayCurrentList() {
    DisplayList* current = displayLists_.currentDisplayList();
    if (!current) {
        return false;
    }
    return displayLists_.loadDisplayList(current, filters_.application, filters_.contentType,
                                         filters_.searchText, false);
}

void PanelFilterController::search(const std::string& text) {
    filters_.searchText = text;
    // Armed before the reload, which announces its first rows while it runs; a search the index
    // cannot answer announces an empty list first and finds its rows in slices afterwards.
    watchingSearch_ = true;
    reloading_ = true;
    const bool reloaded = redisplayCurrentList();
    reloading_ = false;
    // Unless its rows are still coming, the reload is over and has selected what it found.
    if (!reloaded || !history_.isLoading()) {
        watchingSearch_ = false;
    }
}

void PanelFilterController::selectFirstResult() {
    if (!watchingSearch_) {
        return;
    }
    const DisplayList* current = displayLists_.currentDisplayList();
    const bool reversed = current && current->reverseSort();
    const std::size_t count = history_.count();
    if (count > 0 && !(reversed && history_.isLoading())) {
        watchingSearch_ = false;
        history_.setSelectionIndexes({reversed ? count - 1 : 0});
    } else if (!history_.isLoading() && !reloading_) {
        // The reload is over and found nothing: nothing later is a result of this search.
        watchingSearch_ = false;
    }
}

void PanelFilterController::selectApplication(std::shared_ptr<PasteboardContentsApp> application) {
    filtersOpen_ = true;
    filters_.application = std::move(application);
    redisplayCurrentList();
}

void PanelFilterController::selectContentType(std::uint32_t contentType) {
    filtersOpen_ = true;
    filters_.contentType = contentType;
    redisplayCurrentList();
}

void PanelFilterController::closeFilters() {
    filters_ = PanelFilters{};
    filtersOpen_ = false;
    watchingSearch_ = false;
    if (focusTable_) {
        focusTable_();
    }
    redisplayCurrentList();
}

std::vector<std::shared_ptr<PasteboardContentsApp>> PanelFilterController::applicationMenu() const {
    std::vector<std::shared_ptr<PasteboardContentsApp>> menu;
    for (std::size_t index = 0; index < applications_.count(); ++index) {
        menu.push_back(
            std::static_pointer_cast<PasteboardContentsApp>(applications_.objectAt(index)));
    }
    return menu;
}

void PanelFilterController::applicationMenuDidReload() {
    if (!filters_.application) {
        return;
    }
    auto found = applications_.indexSetOfObjects({filters_.application}, true);
    if (found.empty()) {
        // Its item is gone; the pop-up falls back to "any", as the filter does at the next
        // redisplay.
        filters_.application = nullptr;
    }
}

}  // namespace Quillbox
