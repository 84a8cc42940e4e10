// MemoryWorkspace: a workspace whose applications the test sets. It records every activate()
// request; a request for a running application makes it frontmost at once, as if the window manager
// had granted it.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Workspace.h"

namespace Quillbox {

class MemoryWorkspace final : public Workspace {
  public:
    std::optional<RunningApplication> frontmostApplication() const override;
    std::vector<RunningApplication> runningApplications() const override;
    // Records the request; false, and nothing changes, when no running application has the
    // process identifier of `application`.
    bool activate(const RunningApplication& application) override;

    // Replaces the running applications. The one flagged frontmost (the first, if several are)
    // becomes the frontmost application; none when no one is flagged.
    void setRunningApplications(std::vector<RunningApplication> applications);
    // Makes the running application with this process identifier frontmost, or none with
    // std::nullopt. Asserts that such an application runs.
    void setFrontmostApplication(std::optional<std::int64_t> processIdentifier);

    // Every activate() request so far, in order.
    const std::vector<RunningApplication>& activationRequests() const {
        return activationRequests_;
    }

  private:
    std::optional<std::int64_t> frontmostProcess() const;
    // Flags the application with this process identifier alone as frontmost and tells the
    // observers when the frontmost application is another one than before.
    void makeFrontmost(std::optional<std::int64_t> processIdentifier,
                       std::optional<std::int64_t> before);

    std::vector<RunningApplication> applications_;
    std::vector<RunningApplication> activationRequests_;
};

}  // namespace Quillbox
