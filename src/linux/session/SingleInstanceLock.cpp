/*
 * Finds the runtime folder and takes the per-user instance lock. acquire() makes or checks the
 * folder and insists it is a directory owned by this user with mode 0700. It then opens the lock
 * file and tries a non-blocking exclusive flock, answering null when another process holds it.
 */
#include "linux/session/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Warning.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

Tern::Error systemError(const std::string& what, const std::filesystem::path& path) {
    // errno is read when this is called, so the error must be built before anything else can
    // change errno.
    return Tern::Error(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

std::filesystem::path SingleInstanceLock::runtimeFolder(const EnvironmentLookup& lookup) {
    const auto runtime = lookup("XDG_RUNTIME_DIR");
    // A relative value is treated as if the variable were unset.
    if (runtime && std::filesystem::path(*runtime).is_absolute()) {
        return std::filesystem::path(*runtime) / "quillbox";
    }
    printWarning("XDG_RUNTIME_DIR is not set; using the temporary folder for the instance lock");
    // The uid in the name, as in quillbox-1000, keeps each user's folder apart in the shared
    // temporary folder.
    return std::filesystem::temp_directory_path() / ("quillbox-" + std::to_string(::getuid()));
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::acquire(
    const std::filesystem::path& folder) {
    // EEXIST is accepted because the folder is checked below, whoever made it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw systemError("cannot make", folder);
    }
    struct stat status {};
    // lstat does not follow links, so a symbolic link in the folder's place fails the S_ISDIR
    // check.
    if (::lstat(folder.c_str(), &status) != 0) {
        throw systemError("cannot read", folder);
    }
    // The socket of the command line lives here: nobody else may own or enter the folder.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        throw Tern::Error(folder.string() + " is not a folder of this user");
    }
    // Only the permission bits are compared: a folder at 0755 is narrowed to 0700, and one already
    // at 0700 needs no chmod.
    if ((status.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        throw systemError("cannot restrict", folder);
    }
    const auto path = folder / "quillbox.lock";
    // O_NOFOLLOW refuses a symbolic link as the lock file.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        throw systemError("cannot open", path);
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        // EWOULDBLOCK from LOCK_NB means another process holds the lock; that gives the null
        // answer, not an error.
        if (error == EWOULDBLOCK) {
            return nullptr;
        }
        // close() may have changed errno, so the saved code is restored for systemError.
        errno = error;
        throw systemError("cannot lock", path);
    }
    return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(descriptor));
}

// Closing the descriptor releases the flock.
SingleInstanceLock::~SingleInstanceLock() {
    ::close(descriptor_);
}

}  // namespace Quillbox
