// PanelControllers: the long-lived controllers behind the panel's lists, made over a core
// controller whose setup has run: the display lists, the user lists, the sort order, the list
// pop-up with its switcher and list sheet, the filters and the table's drag and drop. restore()
// shows the display list the panel had at the last quit (or All), which loads the history.
//
// Lifetime: the core controller, defaults, alerts and run loop must outlive it; destroy it before
// the core controller finishes. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/lists/DisplayListController.h"
#include "app/lists/ListButtonController.h"
#include "app/lists/ListSheetController.h"
#include "app/lists/PasteboardContentsListController.h"
#include "app/lists/SortController.h"
#include "app/ui/PanelFilterController.h"
#include "app/ui/QueueViewDataSource.h"

namespace Quillbox {

class AlertPresenter;
class CopyPasteController;
class RunLoop;
class UserDefaults;

class PanelControllers {
  public:
    struct Environment {
        CopyPasteController& core;
        UserDefaults& defaults;
        AlertPresenter& alerts;
        RunLoop& runLoop;
        ClippingSortDescriptors::ShortcutDisplayText shortcutDisplayText;
        // The list sheet's star icons (PNG data).
        std::vector<ByteArray> starImages{};
    };

    // Installs the sort controller as the core controller's row sorter, until it goes.
    explicit PanelControllers(Environment environment);
    ~PanelControllers();
    PanelControllers(const PanelControllers&) = delete;
    PanelControllers& operator=(const PanelControllers&) = delete;

    void restore() { listButton.restoreDisplayList(); }

    DisplayListController displayLists;
    PasteboardContentsListController lists;
    SortController sort;
    ListSheetController listSheet;
    PanelFilterController filters;
    ListButtonController listButton;
    QueueViewDataSource dataSource;

  private:
    CopyPasteController& core_;
};

}  // namespace Quillbox
