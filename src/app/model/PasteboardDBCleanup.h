// PasteboardDBCleanup: removes, once per store, items that no clipping reaches (left behind by
// older versions that replaced a clipping's content without deleting the old items). All of it runs
// on a background context of its own, so the launch never waits for it: the items are walked a
// batch at a time, each batch's wrappers looked up among the clippings by index and its unlinked
// items deleted and saved, and a marker wrapper then records that the store is clean, so that later
// launches stop at one probe for the marker. A failed save stops the walk without the marker; the
// next launch walks again.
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

    // Starts the clean-up and answers at once with the background context it runs on (work
    // queued on it later runs after the clean-up). Unless the store is marked clean, the totals
    // go to `log`, on that context's thread: "\tLinked items: N", "\tUnlinked items: N" and,
    // when it deleted any, "\tDELETED unlinked items: N". Throws a Tern::Error when no background
    // context can be opened (an in-memory store has none).
    static std::shared_ptr<ObjectContext> mayCleanUpDBWithCoordinator(
        const std::shared_ptr<StoreCoordinator>& coordinator, const Log& log);
};

}  // namespace Quillbox
