#include "app/model/CoreData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/model/StoreStackError.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Timer.h"
#include "platform/Warning.h"
#include "store/Model.h"
#include "store/StoreCoordinator.h"
#include "tern/Assert.h"
#include "tern/Error.h"

namespace Quillbox {

namespace {

// The user's history is private: nobody else on the machine may list or read it.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

std::string describe(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// mkdir -p with private folders. Answers 0 or the errno of the step that failed.
int makeFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), kFolderMode) == 0) {
        return 0;
    }
    int error = errno;
    if (error == ENOENT && folder.has_parent_path() && folder.parent_path() != folder) {
        if (int parentError = makeFolder(folder.parent_path()); parentError != 0) {
            return parentError;
        }
        if (::mkdir(folder.c_str(), kFolderMode) == 0) {
            return 0;
        }
        error = errno;
    }
    // Another process may have made it in the meantime; a folder is all we need.
    struct stat status {};
    if (error == EEXIST && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        return 0;
    }
    return error;
}

void prepareFolder(const std::filesystem::path& folder) {
    std::string path = folder.string();
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        int error = errno;
        if (error == ENOENT) {
            error = makeFolder(folder);
        }
        if (error != 0) {
            throw StoreStackError(
                "Can't create or access directory '" + path + "'. " + describe(error), "");
        }
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        throw StoreStackError("'" + path + "' is not a valid directory.", "");
    }
}

StoreStackError databaseError(const std::string& path, const std::string& reason) {
    return StoreStackError("Can't create or access database file '" + path + "'. " + reason, "");
}

// SQLite would create the file with the umask's permissions (usually readable by everyone); it
// gives its -wal and -shm files the permissions of the database, so making the database private
// first keeps all three private.
void createPrivateFile(const std::string& path) {
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (descriptor < 0) {
        if (errno == EEXIST) {
            return;
        }
        throw databaseError(path, describe(errno));
    }
    // The umask may have taken away bits we want; set exactly ours.
    int error = ::fchmod(descriptor, kFileMode) == 0 ? 0 : errno;
    ::close(descriptor);
    if (error != 0) {
        throw databaseError(path, describe(error));
    }
}

}  // namespace

CoreData::CoreData(std::optional<std::string> storeURL, StoreType storeType,
                   std::shared_ptr<const Model> model, RunLoop& runLoop,
                   NotificationCenter* notificationCenter)
    : storeURL_(std::move(storeURL)),
      model_(std::move(model)),
      runLoop_(runLoop),
      ownNotificationCenter_(notificationCenter ? nullptr : std::make_unique<NotificationCenter>()),
      notificationCenter_(notificationCenter ? notificationCenter : ownNotificationCenter_.get()) {
    TERN_ASSERT((storeType == StoreType::SQLite) == storeURL_.has_value() &&
                    "A SQLite store needs a URL and an in-memory store has none",
                "App/Model/CoreData");
    if (!model_ || !model_->isFinished()) {
        throw StoreStackError("This application has been corrupted.",
                              "Obtain and run an uncorrupted copy of the application.");
    }

    std::string path = ":memory:";
    if (storeURL_) {
        path = *storeURL_;
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        prepareFolder(folder.empty() ? std::filesystem::path(".") : folder);
        createPrivateFile(path);
    }
    try {
        coordinator_ = StoreCoordinator::open(model_, path);
    } catch (const Tern::Error& error) {
        throw databaseError(path, error.message());
    }

    context_ = coordinator_->makeMainContext();
    context_->setNotificationCenter(notificationCenter_);
    context_->setPendingChangesScheduler(
        [&runLoop](std::function<void()> block) { runLoop.post(std::move(block)); });
}

CoreData::~CoreData() = default;

void CoreData::setAutosaveTimeInterval(TimeInterval interval) {
    autosaveTimer_.reset();
    autosaveTimeInterval_ = interval > 0 ? interval : 0;
    if (autosaveTimeInterval_ > 0) {
        // The timer dies with the stack, so it never calls into a destroyed one.
        autosaveTimer_ =
            runLoop_.scheduleTimer(autosaveTimeInterval_, true, [this](Timer&) { autosave(); });
    }
}

void CoreData::autosave() {
    if (!context_->hasChanges()) {
        return;
    }
    try {
        context_->save();
    } catch (const Tern::Error& error) {
        // Runs from a timer: nobody up the stack could act on it, and the next firing retries.
        printWarning("Autosave failed: " + error.message());
    }
}

void CoreData::deleteObject(const ObjectContext::ObjectPtr& object) {
    context_->deleteObject(object);
    try {
        context_->save();
    } catch (const Tern::Error& error) {
        printWarning("Can't save a deletion; it is saved with the next change: " + error.message());
    }
}

}  // namespace Quillbox
