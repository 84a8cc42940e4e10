/*
 * Builds the panel's controllers in dependency order and wires the sort controller into the
 * display lists and the core controller, then unhooks it from the core on destruction.
 */
#include "app/ui/PanelControllers.h"

#include "app/capture/CopyPasteController.h"
#include "platform/RunLoop.h"

namespace Quillbox {

// Members initialize in declaration order, which these initializers follow: each controller
// receives only those declared before it.
PanelControllers::PanelControllers(Environment environment)
    : displayLists(environment.defaults, *environment.core.queue()),
      lists(environment.core.queue()->context(), environment.runLoop.clock()),
      sort(environment.defaults, *environment.core.queue(), displayLists, environment.runLoop,
           environment.core.queue()->context(), environment.shortcutDisplayText),
      listSheet(lists, std::move(environment.starImages),
                static_cast<unsigned>(environment.runLoop.clock().now())),
      filters(displayLists, *environment.core.queue(), *environment.core.appsController()),
      listButton({.defaults = environment.defaults,
                  .alerts = environment.alerts,
                  .core = environment.core,
                  .displayLists = displayLists,
                  .lists = lists,
                  .sheet = listSheet,
                  .filters = filters.filters()}),
      dataSource(*environment.core.queue(), displayLists, sort),
      core_(environment.core) {
    // Wired after every member exists, since the sort controller is built after the display lists
    // that need it.
    displayLists.setSortController(&sort);
    core_.setRowSorter(&sort);
    lists.syncWithMOC();
}

PanelControllers::~PanelControllers() {
    // Cleared so the core controller never calls the sort controller after it is destroyed.
    core_.setRowSorter(nullptr);
}

}  // namespace Quillbox
