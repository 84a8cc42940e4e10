// PanelFilterController: the panel's filter controls (search field, application pop-up, content
// pop-up) and the actions that apply them to the current display list: each ends by loading the
// current display list again with the filters, which refetches only when one changed.
//
// A search selects its first result (the last in a reversed list) once the reload shows any;
// it watches only the reload it caused, so a later change of the history (a new copy) never
// moves the selection.
//
// Lifetime: the display-list controller, the history and the applications' controller must
// outlive it. Main thread only.
#pragma once

#include <boost/signals2/connection.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/lists/DisplayListController.h"
#include "app/lists/PanelFilters.h"
#include "store/ArrayController.h"

namespace Quillbox {

class PanelFilterController {
  public:
    // The application pop-up's first item, which stands for any application.
    static constexpr int kAnyApplicationTag = 1;

    // `applications`: the source applications not excluded from recording, by name.
    PanelFilterController(DisplayListController& displayLists, ArrayController& history,
                          ArrayController& applications);

    const PanelFilters& filters() const { return filters_; }
    bool filtersOpen() const { return filtersOpen_; }
    // Asked to move the focus to the table (after the filters close).
    void setFocusTable(std::function<void()> focusTable) { focusTable_ = std::move(focusTable); }

    // The search field's action.
    void search(const std::string& text);
    void selectApplication(std::shared_ptr<PasteboardContentsApp> application);
    void selectContentType(std::uint32_t contentType);
    void openFilters() { filtersOpen_ = true; }
    // Resets every filter, hides the search field, focuses the table and shows the whole list.
    void closeFilters();
    // Loads the current display list with the filters; answers whether it refetched.
    bool redisplayCurrentList();

    // The application pop-up's applications after the "any" item.
    std::vector<std::shared_ptr<PasteboardContentsApp>> applicationMenu() const;
    // The pop-up was rebuilt: the chosen application stays chosen if it is still offered.
    void applicationMenuDidReload();

  private:
    void selectFirstResult();

    DisplayListController& displayLists_;
    ArrayController& history_;
    ArrayController& applications_;
    PanelFilters filters_;
    bool filtersOpen_ = false;
    bool watchingSearch_ = false;
    // While the search's own reload runs.
    bool reloading_ = false;
    std::function<void()> focusTable_;
    boost::signals2::scoped_connection historyConnection_;
};

}  // namespace Quillbox
