#include "app/model/StoreDataUpgrade.h"

#include "app/model/BatchedFetch.h"
#include "app/model/ContentKinds.h"
#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardContentsApp.h"
#include "app/model/PasteboardModel.h"
#include "platform/Warning.h"
#include "store/FaultScope.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// Rows handled and saved together; a first upgrade of a large history holds one batch at a time.
constexpr std::size_t kBatchSize = 1000;

Predicate hasKinds(std::uint64_t kinds) {
    return (Key("kinds") & std::int64_t(kinds)) == std::int64_t(kinds);
}

Predicate lacksKinds(std::uint64_t kinds) {
    return (Key("kinds") & std::int64_t(kinds)) == 0;
}

// False when the save failed: the changes stay in the context for its next save, and the upgrade
// stops rather than pile more on top of them.
bool saveIgnoringErrors(ObjectContext& context) {
    try {
        context.save();
        return true;
    } catch (const Tern::Error& error) {
        printWarning("Can't save the upgraded history; it is saved with the next change: " +
                     error.message());
        return false;
    }
}

// Runs `change` on every object of `entity` matching `predicate`, a batch at a time, saving each
// batch. False when a fetch or a save failed, so that the work is not marked done.
bool changeEach(ObjectContext& context, const char* entity, const Predicate& predicate,
                const std::function<void(StoredObject&)>& change) {
    bool complete = true;
    try {
        forEachBatch(context, {.entityName = entity, .predicate = predicate}, kBatchSize,
                     [&](const ObjectContext::ObjectList& batch) {
                         for (const auto& object : batch) {
                             change(*object);
                         }
                         complete = !context.hasChanges() || saveIgnoringErrors(context);
                         return complete;
                     });
    } catch (const Tern::Error& error) {
        printWarning("Can't read the history to upgrade it: " + error.message());
        return false;
    }
    return complete;
}

// Runs `change` on the content (wrapper) of every matching wrapper, leaving item data unloaded.
bool changeEachWrapper(ObjectContext& context, const Predicate& predicate,
                       const std::function<void(PasteboardContentsItemsWrapper&)>& change) {
    return changeEach(context, EntityName::kItemsWrapper, predicate, [&](StoredObject& object) {
        auto wrapper =
            std::static_pointer_cast<PasteboardContentsItemsWrapper>(object.shared_from_this());
        FaultScope scope(wrapper, {"items"});
        change(*wrapper);
    });
}

// Runs `task` once per store: unless the marker exists, and marks the store when `task` completed.
void onceWithMarker(ObjectContext& context, std::uint64_t marker,
                    const std::function<bool()>& task) {
    if (PasteboardContentsItemsWrapper::markerWithCRC64(marker, context) || !task()) {
        return;
    }
    PasteboardContentsItemsWrapper::createWithCRC64(marker, 0, std::nullopt, context);
}

void deleteApplicationsWithoutClippings(ObjectContext& context) {
    try {
        // Applications are few (one per program copied from); whether one has clippings is a
        // probe of the clippings' application index, never a count of them.
        for (const auto& object : context.fetch(
                 {.entityName = EntityName::kApp, .predicate = Key("blacklisted") == false})) {
            auto application = std::static_pointer_cast<PasteboardContentsApp>(object);
            if (!application->hasEntriesOtherThan(nullptr)) {
                context.deleteObject(application);
            }
        }
    } catch (const Tern::Error& error) {
        printWarning("Can't clean up the source applications: " + error.message());
    }
}

}  // namespace

void upgradeStoreDataInMOC(ObjectContext& context, std::int64_t defaultRankInList,
                           const RichTextDecoder& decoder) {
    // Both run at every launch: each is one probe of an index that finds nothing once done.
    changeEach(context, EntityName::kContents, Key("lastUseDate") == nullptr,
               [](StoredObject& object) {
                   auto& contents = static_cast<PasteboardContents&>(object);
                   contents.setLastUseDate(contents.creationDate());
               });
    changeEach(context, EntityName::kContents, Key("rankInList") == nullptr,
               [&](StoredObject& object) {
                   static_cast<PasteboardContents&>(object).setRankInList(defaultRankInList);
               });
    deleteApplicationsWithoutClippings(context);
    // Kinds are recomputed with the current rules, which give the same answer every time after
    // the first: once per store, as no index can find icons by a bit of their kinds.
    onceWithMarker(context, MarkerCRC64::kIconKindsRecomputed, [&] {
        return changeEachWrapper(context,
                                 hasKinds(ContentKind::kIcon) && lacksKinds(ContentKind::kFileURL),
                                 [&](auto& wrapper) { wrapper.readKindsAndRefresh(decoder); });
    });
    refreshStringsOfLinkEmbeddedContentsIfNeeded(context, decoder);
    if (context.hasChanges()) {
        saveIgnoringErrors(context);
    }
}

void refreshStringsOfLinkEmbeddedContentsIfNeeded(ObjectContext& context,
                                                  const RichTextDecoder& decoder) {
    onceWithMarker(context, MarkerCRC64::kLinkStringsRefreshed, [&] {
        return changeEachWrapper(context, hasKinds(ContentKind::kLink),
                                 [&](auto& wrapper) { wrapper.refreshString(decoder); });
    });
}

}  // namespace Quillbox
