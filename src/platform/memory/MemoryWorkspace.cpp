/*
 * Keeps the list of applications, in which makeFrontmost leaves at most one flagged frontmost; the
 * frontmost application is found by searching for that flag. Every change of the flag goes through
 * makeFrontmost, which compares the frontmost process identifier before and after and notifies
 * observers only when it differs. activate records every request, even one that fails.
 */
#include "platform/memory/MemoryWorkspace.h"

#include <algorithm>
#include <utility>

#include "tern/Assert.h"

namespace Quillbox {

std::optional<RunningApplication> MemoryWorkspace::frontmostApplication() const {
    const auto found = std::find_if(applications_.begin(), applications_.end(),
                                    [](const RunningApplication& app) { return app.frontmost; });
    if (found == applications_.end()) {
        return std::nullopt;
    }
    return *found;
}

std::vector<RunningApplication> MemoryWorkspace::runningApplications() const {
    return applications_;
}

bool MemoryWorkspace::activate(const RunningApplication& application) {
    activationRequests_.push_back(application);
    // Only the process identifier is compared; the other fields of `application` are ignored.
    const bool running =
        std::any_of(applications_.begin(), applications_.end(), [&](const RunningApplication& app) {
            return app.processIdentifier == application.processIdentifier;
        });
    if (!running) {
        return false;
    }
    // Activating the application that is already frontmost sends no notification, because before
    // and after are equal.
    makeFrontmost(application.processIdentifier, frontmostProcess());
    return true;
}

void MemoryWorkspace::setRunningApplications(std::vector<RunningApplication> applications) {
    // Taken before the replacement, so a new list whose flagged application keeps the same process
    // identifier sends no notification.
    const std::optional<std::int64_t> before = frontmostProcess();
    applications_ = std::move(applications);
    const std::optional<std::int64_t> flagged = frontmostProcess();
    // If the new list flags several applications, makeFrontmost clears every flag but the first.
    makeFrontmost(flagged, before);
}

void MemoryWorkspace::setFrontmostApplication(std::optional<std::int64_t> processIdentifier) {
    TERN_ASSERT(!processIdentifier || std::any_of(applications_.begin(), applications_.end(),
                                                  [&](const RunningApplication& app) {
                                                      return app.processIdentifier ==
                                                             *processIdentifier;
                                                  }),
                "Platform/Memory/MemoryWorkspace");
    makeFrontmost(processIdentifier, frontmostProcess());
}

std::optional<std::int64_t> MemoryWorkspace::frontmostProcess() const {
    const auto app = frontmostApplication();
    return app ? std::optional(app->processIdentifier) : std::nullopt;
}

void MemoryWorkspace::makeFrontmost(std::optional<std::int64_t> processIdentifier,
                                    std::optional<std::int64_t> before) {
    bool found = false;
    for (RunningApplication& app : applications_) {
        // Only the first application with the process identifier, so that one is frontmost.
        app.frontmost = !found && app.processIdentifier == processIdentifier;
        found = found || app.frontmost;
    }
    // Identifiers are compared, not whole applications, so other changes to the frontmost
    // application's fields send nothing.
    if (processIdentifier != before) {
        notifyFrontmostApplicationChanged(frontmostApplication());
    }
}

}  // namespace Quillbox
