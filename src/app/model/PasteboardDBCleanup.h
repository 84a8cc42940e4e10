// PasteboardDBCleanup: removes, once per store, items that no clipping reaches (left behind by
// older versions that replaced a clipping's content without deleting the old items). It works on a
// background context of its own: the caller waits while the reachable items are collected, the
// deletions then go on in the background, each saved at once, and a marker wrapper records that the
// store is clean so that later launches skip all of it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Quillbox {

class ObjectContext;
class StoreCoordinator;

class PasteboardDBCleanup {
  public:
    using Log = std::function<void(const std::string& line)>;

    // Starts the clean-up unless the store is marked clean. Answers the background context the
    // rest runs on (work queued on it later runs after the clean-up), or null when there was
    // nothing to do. Progress lines ("\tLinked items: N", "\tUnlinked items: N",
    // "\tDELETED unlinked items: N") go to `log`.
    static std::shared_ptr<ObjectContext> mayCleanUpDBWithCoordinator(
        const std::shared_ptr<StoreCoordinator>& coordinator, const Log& log);
};

}  // namespace Quillbox
