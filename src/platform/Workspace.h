// Workspace: the applications running in the user's session: which one is in front, which ones
// run, and bringing one to the front. Implementations: memory/MemoryWorkspace and the X11 one
// (EWMH active window and window list).
//
// Observers learn that the frontmost application changed through a Boost.Signals2 signal
// (connectFrontmostApplicationChanged). It is emitted on the main thread after the change, with the
// new frontmost application or none (no application in front, such as the bare desktop); slots run
// synchronously in connection order and must not throw. Keep the returned connection in a
// boost::signals2::scoped_connection to disconnect when the observer goes away.
//
// Threads: main thread only.
#pragma once

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <optional>
#include <vector>

#include "platform/RunningApplication.h"

namespace Quillbox {

class Workspace {
  public:
    using FrontmostApplicationChanged =
        boost::signals2::signal<void(const std::optional<RunningApplication>&)>;

    virtual ~Workspace() = default;

    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    virtual std::vector<RunningApplication> runningApplications() const = 0;

    // Asks for `application` (found by its process identifier) to be brought to the front. The
    // answer says whether the request could be made; the change itself may come later and is
    // announced through the signal.
    virtual bool activate(const RunningApplication& application) = 0;

    boost::signals2::connection connectFrontmostApplicationChanged(
        const FrontmostApplicationChanged::slot_type& slot) {
        return frontmostApplicationChanged_.connect(slot);
    }

  protected:
    // For implementations: tells the observers.
    void notifyFrontmostApplicationChanged(const std::optional<RunningApplication>& application) {
        frontmostApplicationChanged_(application);
    }

  private:
    FrontmostApplicationChanged frontmostApplicationChanged_;
};

}  // namespace Quillbox
