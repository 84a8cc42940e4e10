// CoreData: the store stack: the model, the coordinator of the one store it opens, and the main
// context over it. The application opens its history with it; the clipboard object opens a second
// one in memory as a scratch space.
//
// Opening (the constructor), in this order, stopping at the first failure with a StoreStackError:
//   1. No model, or one that was never finished: the application's files are broken.
//   2. For a store at a path, its folder: created (with missing parents, mode 0700) when missing;
//      refused when it cannot be looked at or is not a folder.
//   3. The store: its file is created with mode 0600 when missing, then opened in write-ahead-log
//      mode, migrating an older store and refusing a newer one.
//   4. The main context, bound to the calling thread, reporting its changes once per run-loop turn,
//      and posting its objects' notifications (a clipping's will-be-deleted notice) on the stack's
//      notification centre: the one passed in, which the rest of the application listens on, or
//      else one the stack owns.
//
// Autosave: setAutosaveTimeInterval() installs a repeating run-loop timer that saves the main
// context when it has changes; a failed autosave is logged and retried at the next firing (a failed
// save keeps its changes).
//
// Lifetime: `runLoop`, and a notification centre passed in, must outlive the stack and its main
// context. The stack owns its timer, so
// destroying the stack stops autosaving. Threads: main thread only, like its context.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "store/ObjectContext.h"

namespace Quillbox {

class Model;
class NotificationCenter;
class RunLoop;
class StoreCoordinator;
class Timer;

class CoreData {
  public:
    enum class StoreType {
        // A database file at the store URL.
        SQLite,
        // A store that lives and dies with the stack; it has no URL and no background contexts.
        InMemory,
    };

    // `storeURL` is the store file's path: required for SQLite, none for InMemory. Throws a
    // StoreStackError (see above).
    CoreData(std::optional<std::string> storeURL, StoreType storeType,
             std::shared_ptr<const Model> model, RunLoop& runLoop,
             NotificationCenter* notificationCenter = nullptr);
    virtual ~CoreData();
    CoreData(const CoreData&) = delete;
    CoreData& operator=(const CoreData&) = delete;

    const std::optional<std::string>& storeURL() const { return storeURL_; }
    const std::shared_ptr<const Model>& managedObjectModel() const { return model_; }
    const std::shared_ptr<StoreCoordinator>& persistentStoreCoordinator() const {
        return coordinator_;
    }
    const std::shared_ptr<ObjectContext>& managedObjectContext() const { return context_; }
    // The main context's notification centre.
    NotificationCenter& notificationCenter() const { return *notificationCenter_; }

    // 0 (or less) removes the autosave timer; any other interval replaces it with one of that
    // interval, first firing one interval from now.
    void setAutosaveTimeInterval(TimeInterval interval);
    TimeInterval autosaveTimeInterval() const { return autosaveTimeInterval_; }
    // The installed timer, or none.
    const Timer* autosaveTimer() const { return autosaveTimer_.get(); }
    // What the timer does: saves the main context when it has changes. Never throws: a failure is
    // logged, and the changes stay for the next save.
    void autosave();

    // Deletes the object (with its delete rules) and saves at once. Throws a Tern::Error when a
    // rule denies the deletion (nothing changes). A failed save is logged, like a failed autosave:
    // the deletion stays in the context and goes with its next save.
    void deleteObject(const ObjectContext::ObjectPtr& object);

  protected:
    RunLoop& runLoop() const { return runLoop_; }

  private:
    std::optional<std::string> storeURL_;
    std::shared_ptr<const Model> model_;
    RunLoop& runLoop_;
    std::unique_ptr<NotificationCenter> ownNotificationCenter_;
    NotificationCenter* notificationCenter_;
    std::shared_ptr<StoreCoordinator> coordinator_;
    std::shared_ptr<ObjectContext> context_;
    TimeInterval autosaveTimeInterval_ = 0;
    std::unique_ptr<Timer> autosaveTimer_;
};

}  // namespace Quillbox
