/*
 * Keeps the sheet's list of excluded applications in step with the shared object context. Each
 * change sets or clears the blacklisted flag, saves, and refetches the name-sorted list.
 * Applications excluded while the sheet is open are collected in newlyExcluded_, so done() can
 * delete their clippings in one batch. remove() takes an application out of that collection again,
 * so lifting an exclusion before done() spares its clippings. Store errors are only logged.
 */
#include "app/capture/ExcludeAppsController.h"

#include <algorithm>

#include "app/capture/CopyPasteController.h"
#include "app/model/PasteboardModel.h"
#include "platform/Warning.h"
#include "store/Key.h"
#include "tern/Error.h"

namespace Quillbox {

ExcludeAppsController::ExcludeAppsController(CopyPasteController& controller)
    : controller_(controller),
      excludedApps_(std::make_unique<ArrayController>(controller.coreData()->managedObjectContext(),
                                                      EntityName::kApp)) {
    // Only applications flagged as blacklisted are listed. Following context changes lets the list
    // see flags changed through the same context.
    excludedApps_->setFetchPredicate(Key("blacklisted") == true);
    excludedApps_->setSortDescriptors({{.keyPath = "name", .ascending = true}});
    excludedApps_->setFollowsContextChanges(true);
    excludedApps_->fetch();
}

ExcludeAppsController::AppList ExcludeAppsController::add(
    const std::vector<std::string>& desktopFilePaths) {
    auto& context = *controller_.coreData()->managedObjectContext();
    AppList added;
    for (const auto& path : desktopFilePaths) {
        try {
            auto application = PasteboardContentsApp::findOrCreateApplicationAtURL(path, context);
            application->setBlacklisted(true);
            added.push_back(application);
            // Picking the same application twice adds it to the result twice but to newlyExcluded_
            // only once.
            if (std::find(newlyExcluded_.begin(), newlyExcluded_.end(), application) ==
                newlyExcluded_.end()) {
                newlyExcluded_.push_back(application);
            }
        } catch (const Tern::Error& error) {
            printWarning("Not an application: " + path + ": " + error.message());
        }
    }
    save();
    excludedApps_->fetch();
    return added;
}

void ExcludeAppsController::remove(const AppList& applications) {
    auto& context = *controller_.coreData()->managedObjectContext();
    for (const auto& application : applications) {
        application->setBlacklisted(false);
        std::erase(newlyExcluded_, application);
        // When hasEntriesOtherThan(nullptr) is false, the application record is deleted rather
        // than kept with its flag cleared.
        if (!application->hasEntriesOtherThan(nullptr)) {
            context.deleteObject(application);
        }
    }
    save();
    excludedApps_->fetch();
}

void ExcludeAppsController::done() {
    if (!newlyExcluded_.empty()) {
        auto& context = *controller_.coreData()->managedObjectContext();
        std::vector<std::shared_ptr<StoredObject>> applications(newlyExcluded_.begin(),
                                                                newlyExcluded_.end());
        try {
            // The context is saved before the batch delete that matches clippings by application.
            // A failure of either is logged, and the collection is still cleared.
            context.save();
            context.deleteObjects({.entityName = EntityName::kContents,
                                   .predicate = Key("application").in(applications)});
        } catch (const Tern::Error& error) {
            printWarning("Could not delete the excluded applications' clippings: " +
                         error.message());
        }
        newlyExcluded_.clear();
    }
    save();
}

void ExcludeAppsController::save() {
    try {
        controller_.coreData()->managedObjectContext()->save();
    } catch (const Tern::Error& error) {
        printWarning("Could not save the history: " + error.message());
    }
}

}  // namespace Quillbox
