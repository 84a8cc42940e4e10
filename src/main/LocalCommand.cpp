/*
 * Runs a command request in this process with the single-instance lock held, or answers nullopt
 * when another process holds it. It installs a private manual run loop as the main-queue poster
 * and loads defaults with factory values. A history-changing command then gets a full
 * CopyPasteController over in-memory workspace, sounds and pasteboard; any other command opens
 * only the store. A CommandProcessor streams the answer to standard output. Locals are destroyed
 * in reverse order, so the lock, declared first, outlives everything that touches the store.
 */
#include "main/LocalCommand.h"

#include <cstdio>

#include "app/capture/AppDelegate.h"
#include "app/capture/CopyPasteController.h"
#include "app/command/CommandProcessor.h"
#include "app/model/CoreDataForMac.h"
#include "app/model/DefaultStorePath.h"
#include "app/model/PasteboardModel.h"
#include "app/model/StoreStackError.h"
#include "linux/session/SingleInstanceLock.h"
#include "main/StandardOutput.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoopMainQueuePoster.h"
#include "platform/SystemClock.h"
#include "platform/UserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/MemoryAlertPresenter.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemorySoundPlayer.h"
#include "platform/memory/MemoryWorkspace.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// Flushes standard output first so that answer text already written comes out before the error
// line when both streams reach the same terminal; each failure here gives status 2.
int failure(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "quillbox: %s\n", message.c_str());
    return 2;
}

// Asks the run for one more piece of output until writeNext answers false, then flushes so the
// whole answer is out before the status is returned.
int writeAnswer(CommandProcessor& processor, const Json& request, const std::string& data) {
    auto run = processor.start(request, data);
    StandardOutput output;
    while (run->writeNext(output)) {
    }
    std::fflush(stdout);
    return run->exitStatus();
}

// Restores the main-queue poster at the end, whatever happens.
struct MainQueue {
    // Declared after the run loop in runLocally, so it is destroyed first and the poster is
    // cleared while the run loop it points at still exists.
    explicit MainQueue(RunLoop& runLoop) {
        Tern::Async::MainRunQueue::setPoster(std::make_shared<RunLoopMainQueuePoster>(runLoop));
    }
    ~MainQueue() { Tern::Async::MainRunQueue::setPoster(nullptr); }
};

}  // namespace

std::optional<int> runLocally(const std::filesystem::path& runtimeFolder, const Json& request,
                              const std::string& data) {
    std::unique_ptr<SingleInstanceLock> lock;
    try {
        // A thrown error gives status 2; a null lock means another process holds it.
        lock = SingleInstanceLock::acquire(runtimeFolder);
    } catch (const Tern::Error& error) {
        return failure(error.message());
    }
    if (!lock) {
        return std::nullopt;
    }
    // A run loop of the command's own: time stands at the command's start (the dates it records).
    SystemClock clock;
    ManualRunLoop runLoop(clock.now());
    MainQueue mainQueue(runLoop);
    const auto defaults = UserDefaults::makeStandard();
    // Registered before the alert presenter and the controller read any setting.
    AppDelegate::registerFactoryDefaults(*defaults);
    NotificationCenter notifications;
    MemoryAlertPresenter alerts(defaults.get());
    const std::string storePath = defaultStorePath();
    const std::string command = request.value("command", "");

    if (CommandProcessor::changesHistory(command)) {
        MemoryWorkspace workspace;
        MemorySoundPlayer sounds;
        MemoryPasteboard pasteboard("quillbox-command");
        bool failed = false;
        // The exit callback only records the failure instead of ending the process, so a setup
        // problem is reported below with this command's own message and status.
        CopyPasteController controller({.runLoop = runLoop,
                                        .defaults = *defaults,
                                        .workspace = workspace,
                                        .notifications = notifications,
                                        .alerts = alerts,
                                        .sounds = sounds,
                                        .pasteboard = pasteboard,
                                        .storePath = storePath,
                                        .exit = [&failed](int) { failed = true; },
                                        .reportsCleanUp = false});
        if (!controller.setup() || failed) {
            return failure("the history at " + storePath + " could not be opened");
        }
        // Passing the controller as core lets the processor route history changes through the
        // controller's operations.
        CommandProcessor processor({.context = controller.coreData()->managedObjectContext(),
                                    .defaults = *defaults,
                                    .runLoop = runLoop,
                                    .core = &controller,
                                    .storePath = storePath});
        const int status = writeAnswer(processor, request, data);
        // What the operations left for the run loop (announcements, the history's loading).
        runLoop.runPending();
        return status;
    }

    StoreStackError error;
    // No controller here: the exit callback ignores its status, since only the store is opened for
    // commands that do not change the history.
    auto coreData = CoreDataForMac::createAtURL(
        storePath, CoreData::StoreType::SQLite, pasteboardModel(), runLoop, alerts, &error,
        [](int) {}, &notifications);
    if (!coreData) {
        return failure("the history at " + storePath +
                       " could not be opened: " + error.description());
    }
    CommandProcessor processor({.context = coreData->managedObjectContext(),
                                .defaults = *defaults,
                                .runLoop = runLoop,
                                .storePath = storePath});
    return writeAnswer(processor, request, data);
}

}  // namespace Quillbox
