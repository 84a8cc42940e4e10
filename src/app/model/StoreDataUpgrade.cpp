#include "app/model/StoreDataUpgrade.h"

#include "app/model/ContentKinds.h"
#include "app/model/PasteboardContents.h"
#include "app/model/PasteboardModel.h"
#include "platform/Warning.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

std::vector<std::shared_ptr<PasteboardContents>> contentsMatching(ObjectContext& context,
                                                                  Predicate predicate) {
    try {
        return context.fetch<PasteboardContents>(
            {.entityName = EntityName::kContents, .predicate = std::move(predicate)});
    } catch (const Tern::Error& error) {
        printWarning("Can't read the history to upgrade it: " + error.message());
        return {};
    }
}

Predicate hasKinds(std::uint64_t kinds) {
    return (Key("itemsWrapper.kinds") & std::int64_t(kinds)) == std::int64_t(kinds);
}

Predicate lacksKinds(std::uint64_t kinds) {
    return (Key("itemsWrapper.kinds") & std::int64_t(kinds)) == 0;
}

void saveIgnoringErrors(ObjectContext& context) {
    try {
        context.save();
    } catch (const Tern::Error& error) {
        printWarning("Can't save the upgraded history; it is saved with the next change: " +
                     error.message());
    }
}

}  // namespace

void upgradeStoreDataInMOC(ObjectContext& context, std::int64_t defaultRankInList,
                           const RichTextDecoder& decoder) {
    for (const auto& contents : contentsMatching(context, Key("lastUseDate") == nullptr)) {
        contents->setLastUseDate(contents->creationDate());
    }
    for (const auto& contents : contentsMatching(context, Key("rankInList") == nullptr)) {
        contents->setRankInList(defaultRankInList);
    }
    try {
        for (const auto& application :
             context.fetch({.entityName = EntityName::kApp,
             .predicate = Key("blacklisted") == false && Key("entries").count() == 0})) {
            context.deleteObject(application);
        }
    } catch (const Tern::Error& error) {
        printWarning("Can't clean up the source applications: " + error.message());
    }
    for (const auto& contents : contentsMatching(
             context, hasKinds(ContentKind::kIcon) && lacksKinds(ContentKind::kFileURL))) {
        contents->preserveAnyFaultsOfItemsDuring(
            [&] { contents->itemsWrapper()->readKindsAndRefresh(decoder); });
    }
    refreshStringsOfLinkEmbeddedContentsIfNeeded(context, decoder);
    if (context.hasChanges()) {
        saveIgnoringErrors(context);
    }
}

void refreshStringsOfLinkEmbeddedContentsIfNeeded(ObjectContext& context,
                                                  const RichTextDecoder& decoder) {
    if (PasteboardContentsItemsWrapper::markerWithCRC64(MarkerCRC64::kLinkStringsRefreshed,
                                                        context)) {
        return;
    }
    for (const auto& contents : contentsMatching(context, hasKinds(ContentKind::kLink))) {
        contents->preserveAnyFaultsOfItemsDuring(
            [&] { contents->itemsWrapper()->refreshString(decoder); });
    }
    PasteboardContentsItemsWrapper::createWithCRC64(MarkerCRC64::kLinkStringsRefreshed, 0,
                                                    std::nullopt, context);
}

}  // namespace Quillbox
