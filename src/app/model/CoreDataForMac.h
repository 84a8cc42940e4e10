// CoreDataForMac: the application's store stack: CoreData plus what the application does with it
// through the user: a fatal alert when the store does not open, the save at quit that may keep the
// application running, and the explicit save command.
//
// Lifetime: `runLoop`, `alerts` and a notification centre passed in must outlive the stack.
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/CoreData.h"
#include "platform/TerminateReply.h"

namespace Quillbox {

class AlertPresenter;
class StoreStackError;

class CoreDataForMac : public CoreData {
  public:
    // How the process ends after a fatal alert; the default is std::exit. Tests pass their own,
    // and when it returns, createAtURL() returns none.
    using ExitFunction = std::function<void(int status)>;
    static void exitProcess(int status);

    // Throws a StoreStackError, like CoreData.
    CoreDataForMac(std::optional<std::string> storeURL, StoreType storeType,
                   std::shared_ptr<const Model> model, RunLoop& runLoop, AlertPresenter& alerts,
                   NotificationCenter* notificationCenter = nullptr);

    // Opens a stack. On failure: with `error`, stores the error there and returns none; without
    // one, shows a critical alert (the error's description, its recovery suggestion, an "OK"
    // button) and ends the process with exit status 1 through `exit`.
    static std::unique_ptr<CoreDataForMac> createAtURL(
        std::optional<std::string> storeURL, StoreType storeType,
        std::shared_ptr<const Model> model, RunLoop& runLoop, AlertPresenter& alerts,
        StoreStackError* error = nullptr, const ExitFunction& exit = exitProcess,
        NotificationCenter* notificationCenter = nullptr);

    // Whether the application may quit now: Now when nothing is unsaved or the save worked;
    // otherwise the failure goes to the alert presenter, and unless it handled the error the user
    // chooses between "Quit anyway" (Now) and "Cancel" (Cancel). A handled error cancels.
    TerminateReply applicationShouldTerminate();

    // The save command: saves the main context; a failure is presented to the user.
    void saveAction();

  private:
    AlertPresenter& alerts_;
};

}  // namespace Quillbox
