#include "app/model/PasteboardDBCleanup.h"

#include <chrono>
#include <thread>
#include <unordered_set>

#include "app/model/BatchedFetch.h"
#include "app/model/PasteboardContentsItemsWrapper.h"
#include "app/model/PasteboardModel.h"
#include "platform/Warning.h"
#include "store/Key.h"
#include "store/StoreCoordinator.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// Items checked together: one fetch of items, one indexed fetch of the clippings of their
// wrappers, and one save of the deletions.
constexpr std::size_t kBatchSize = 1000;

// Another connection may hold the store's write lock for longer than a save waits for it: trimming
// a large part of a million clippings is one transaction of tens of seconds. The clean-up is in no
// hurry, and giving up would mean walking the whole history again at the next launch, so it tries
// again for a while; any other failure soon ends the tries the same way.
bool savePatiently(ObjectContext& context) {
    constexpr auto kPatience = std::chrono::minutes(2);
    constexpr auto kPause = std::chrono::milliseconds(100);
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (true) {
        try {
            context.save();
            return true;
        } catch (const Tern::Error& error) {
            if (std::chrono::steady_clock::now() >= deadline) {
                printWarning("Can't save the clean-up of the history: " + error.message());
                return false;
            }
        }
        std::this_thread::sleep_for(kPause);
    }
}

struct Tally {
    std::size_t linked = 0;
    std::size_t unlinked = 0;
    bool complete = true;
};

// Deletes the items of `batch` whose wrapper is gone or belongs to no clipping.
bool deleteUnlinkedItemsOf(ObjectContext& context, const ObjectContext::ObjectList& batch,
                           Tally& tally) {
    const auto& itemWrapper = *context.model().entity(EntityName::kItem)->relationship("wrapper");
    const auto& contentsWrapper =
        *context.model().entity(EntityName::kContents)->relationship("itemsWrapper");
    std::vector<Value> wrappers;
    for (const auto& item : batch) {
        if (ObjectID wrapper = item->relatedID(itemWrapper); !wrapper.isNull()) {
            wrappers.emplace_back(wrapper);
        }
    }
    std::unordered_set<ObjectID, ObjectIDHash> linkedWrappers;
    if (!wrappers.empty()) {
        for (const auto& contents : context.fetch({.entityName = EntityName::kContents,
                                    .predicate = Key("itemsWrapper").in(std::move(wrappers))})) {
            linkedWrappers.insert(contents->relatedID(contentsWrapper));
        }
    }
    for (const auto& item : batch) {
        if (linkedWrappers.count(item->relatedID(itemWrapper))) {
            ++tally.linked;
        } else {
            context.deleteObject(item);
            ++tally.unlinked;
        }
    }
    tally.complete = !context.hasChanges() || savePatiently(context);
    return tally.complete;
}

void removeUnlinkedItems(ObjectContext& context, const PasteboardDBCleanup::Log& log) {
    if (PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kOrphanedItemsRemoved,
                                                        context)) {
        return;
    }
    Tally tally;
    forEachBatch(context, {.entityName = EntityName::kItem}, kBatchSize,
                 [&](const ObjectContext::ObjectList& batch) {
                     return deleteUnlinkedItemsOf(context, batch, tally);
                 });
    log("\tLinked items: " + std::to_string(tally.linked));
    log("\tUnlinked items: " + std::to_string(tally.unlinked));
    if (!tally.complete) {
        return;
    }
    if (tally.unlinked > 0) {
        log("\tDELETED unlinked items: " + std::to_string(tally.unlinked));
    }
    PasteboardContentsItemsWrapper::createWithCRC64(MarkerCRC64::kOrphanedItemsRemoved, 0,
                                                    std::nullopt, context);
    savePatiently(context);
}

}  // namespace

std::shared_ptr<ObjectContext> PasteboardDBCleanup::mayCleanUpDBWithCoordinator(
    const std::shared_ptr<StoreCoordinator>& coordinator, const Log& log) {
    auto context = coordinator->newBackgroundContext();
    // The block keeps the context alive until the clean-up is done.
    context->perform([context, log] {
        try {
            removeUnlinkedItems(*context, log);
        } catch (const Tern::Error& error) {
            printWarning("Can't look for unlinked items of the history: " + error.message());
        }
    });
    return context;
}

}  // namespace Quillbox
