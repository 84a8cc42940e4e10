#include "app/model/StoredObjectMultiContext.h"

#include <exception>
#include <string>

#include "platform/Warning.h"
#include "store/ObjectContext.h"
#include "store/StoreCoordinator.h"
#include "store/StoredObject.h"
#include "tern/Error.h"

namespace Quillbox {

namespace {

// The worker thread must not see an exception (it would end the program).
void runReporting(const BackgroundAction& action, const std::shared_ptr<StoredObject>& object) {
    try {
        action(object);
    } catch (const Tern::Error& error) {
        printWarning("A background action failed: " + error.message());
    } catch (const std::exception& error) {
        printWarning(std::string("A background action failed: ") + error.what());
    }
}

}  // namespace

void background(const std::shared_ptr<StoredObject>& object, bool inBackground,
                BackgroundAction action) {
    if (!inBackground) {
        action(object);
        return;
    }
    auto home = object ? object->context() : nullptr;
    if (!home) {
        action(nullptr);
        return;
    }
    // Throws for an in-memory store, before anything ran.
    auto worker = home->coordinator()->newBackgroundContext();
    // The block holds the context alive until it has run; the worker thread then ends on its own.
    worker->perform([worker, id = object->objectID(), action = std::move(action)] {
        std::shared_ptr<StoredObject> copy;
        try {
            copy = worker->existingObjectWithID(id);
        } catch (const Tern::Error& error) {
            printWarning("Loading an object in the background failed: " + error.message());
        }
        runReporting(action, copy);
    });
}

}  // namespace Quillbox
