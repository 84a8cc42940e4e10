#include "app/model/PasteboardDBCleanup.h"

#include <unordered_set>

#include "app/model/PasteboardContentsItemsWrapper.h"
#include "app/model/PasteboardModel.h"
#include "platform/Warning.h"
#include "store/StoreCoordinator.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

void saveIgnoringErrors(ObjectContext& context) {
    try {
        context.save();
    } catch (const Tern::Error& error) {
        printWarning("Can't save the clean-up of the history: " + error.message());
    }
}

// Items whose wrapper is gone or belongs to no clipping. Two fetches of plain rows, never a query
// per clipping.
ObjectContext::ObjectList unlinkedItems(ObjectContext& context,
                                        const PasteboardDBCleanup::Log& log) {
    std::unordered_set<ObjectID, ObjectIDHash> linkedWrappers;
    for (const auto& contents : context.fetch({.entityName = EntityName::kContents})) {
        if (auto wrapper = contents->relatedID(*contents->entity().relationship("itemsWrapper"));
            !wrapper.isNull()) {
            linkedWrappers.insert(wrapper);
        }
    }
    auto items = context.fetch({.entityName = EntityName::kItem});
    ObjectContext::ObjectList unlinked;
    for (const auto& item : items) {
        if (!linkedWrappers.count(item->relatedID(*item->entity().relationship("wrapper")))) {
            unlinked.push_back(item);
        }
    }
    log("\tLinked items: " + std::to_string(items.size() - unlinked.size()));
    return unlinked;
}

}  // namespace

std::shared_ptr<ObjectContext> PasteboardDBCleanup::mayCleanUpDBWithCoordinator(
    const std::shared_ptr<StoreCoordinator>& coordinator, const Log& log) {
    auto context = coordinator->newBackgroundContext();
    bool clean = false;
    auto unlinked = std::make_shared<ObjectContext::ObjectList>();
    context->performAndWait([&] {
        try {
            clean = PasteboardContentsItemsWrapper::markerWithCRC64(
                        MarkerCRC64::kOrphanedItemsRemoved, *context) != nullptr;
            if (!clean) {
                *unlinked = unlinkedItems(*context, log);
            }
        } catch (const Tern::Error& error) {
            printWarning("Can't look for unlinked items of the history: " + error.message());
            clean = true;
        }
    });
    if (clean) {
        return nullptr;
    }
    // The block keeps the context alive until the clean-up is done.
    context->perform([context, unlinked, log] {
        log("\tUnlinked items: " + std::to_string(unlinked->size()));
        for (const auto& item : *unlinked) {
            context->deleteObject(item);
            saveIgnoringErrors(*context);
        }
        if (!unlinked->empty()) {
            log("\tDELETED unlinked items: " + std::to_string(unlinked->size()));
        }
        unlinked->clear();
        if (!PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kOrphanedItemsRemoved,
                                                             *context)) {
            PasteboardContentsItemsWrapper::createWithCRC64(MarkerCRC64::kOrphanedItemsRemoved, 0,
                                                            std::nullopt, *context);
            saveIgnoringErrors(*context);
        }
    });
    return context;
}

}  // namespace Quillbox
