/*
 * Wraps CoreData with the store's dealings with the user, all through the AlertPresenter held in
 * alerts_. createAtURL turns a failed opening into either a returned error or a critical alert
 * followed by exit. applicationShouldTerminate saves pending changes before quitting and asks the
 * user when that save fails. saveAction presents a failed save.
 */
#include "app/model/CoreDataForMac.h"

#include <cstdlib>

#include "app/model/StoreStackError.h"
#include "platform/AlertPresenter.h"
#include "tern/Error.h"

namespace Quillbox {

void CoreDataForMac::exitProcess(int status) {
    std::exit(status);
}

CoreDataForMac::CoreDataForMac(std::optional<std::string> storeURL, StoreType storeType,
                               std::shared_ptr<const Model> model, RunLoop& runLoop,
                               AlertPresenter& alerts, NotificationCenter* notificationCenter)
    : CoreData(std::move(storeURL), storeType, std::move(model), runLoop, notificationCenter),
      alerts_(alerts) {}

std::unique_ptr<CoreDataForMac> CoreDataForMac::createAtURL(
    std::optional<std::string> storeURL, StoreType storeType, std::shared_ptr<const Model> model,
    RunLoop& runLoop, AlertPresenter& alerts, StoreStackError* error, const ExitFunction& exit,
    NotificationCenter* notificationCenter) {
    try {
        // Only StoreStackError is caught here; any other exception from the constructor reaches
        // the caller.
        return std::make_unique<CoreDataForMac>(std::move(storeURL), storeType, std::move(model),
                                                runLoop, alerts, notificationCenter);
    } catch (const StoreStackError& failure) {
        if (error) {
            *error = failure;
            return nullptr;
        }
        // Without its store the application has nothing to work with.
        alerts.runModal({.style = AlertPresenter::Style::Critical,
                         .message = failure.description(),
                         .informativeText = failure.recoverySuggestion(),
                         .buttonTitles = {"OK"}});
        exit(1);
        // This return is reached only when the passed exit function comes back.
        return nullptr;
    }
}

TerminateReply CoreDataForMac::applicationShouldTerminate() {
    const auto& context = managedObjectContext();
    // Without a context there is nothing to save, so quitting goes ahead.
    if (!context) {
        return TerminateReply::Now;
    }
    if (!context->hasChanges()) {
        return TerminateReply::Now;
    }
    try {
        context->save();
        return TerminateReply::Now;
    } catch (const Tern::Error& error) {
        // A true answer means the presenter dealt with the error, which cancels the quit. On
        // false, control falls through to the quit-anyway alert.
        if (alerts_.presentError(error)) {
            return TerminateReply::Cancel;
        }
    }
    // The answer is compared with the index of the first button title, so 0 stands for "Quit
    // anyway".
    std::size_t answer = alerts_.runModal(
        {.style = AlertPresenter::Style::Warning,
         .message = "Could not save changes while quitting. Quit anyway?",
         .informativeText =
             "Quitting now will lose any changes you have made since the last successful save",
         .buttonTitles = {"Quit anyway", "Cancel"}});
    // Only an explicit "Quit anyway" may throw the changes away; a dismissed alert keeps them.
    return answer == 0 ? TerminateReply::Now : TerminateReply::Cancel;
}

void CoreDataForMac::saveAction() {
    try {
        managedObjectContext()->save();
    } catch (const Tern::Error& error) {
        // Unlike an autosave, a failed explicit save is shown to the user rather than logged.
        alerts_.presentError(error);
    }
}

}  // namespace Quillbox
