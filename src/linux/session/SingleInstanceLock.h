// SingleInstanceLock: one running Quillbox per user session. The lock is an flock on
// "quillbox.lock" in the program's runtime folder, $XDG_RUNTIME_DIR/quillbox/ (mode 0700, beside
// the socket of the command line), so the kernel releases it when the process ends in any way,
// kill -9 included, and no stale file ever blocks a start.
//
// Without $XDG_RUNTIME_DIR (or with a relative one) the folder is "quillbox-<uid>" in the system's
// temporary folder, as the XDG rules ask, with a warning.
//
// Errors: acquire() throws Tern::Error when the folder or the file cannot be made, or the folder is
// somebody else's. Threads: any; the lock belongs to the process.
#pragma once

#include <filesystem>
#include <memory>

#include "app/model/DefaultStorePath.h"

namespace Quillbox {

class SingleInstanceLock {
  public:
    static std::filesystem::path runtimeFolder(
        const EnvironmentLookup& lookup = environmentVariable);

    // The lock, or null when another process holds it.
    static std::unique_ptr<SingleInstanceLock> acquire(const std::filesystem::path& folder);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  private:
    explicit SingleInstanceLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

}  // namespace Quillbox
