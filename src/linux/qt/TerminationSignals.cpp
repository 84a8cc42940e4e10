/*
 * Turns SIGINT and SIGTERM into calls on the main thread. blockInThisProcess() blocks both
 * signals, the constructor opens a signalfd for the same set, and a socket notifier reads each
 * pending signal and passes its number to the callback.
 */
#include "linux/qt/TerminationSignals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tern/Error.h"

namespace Quillbox {
namespace {

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void TerminationSignals::blockInThisProcess() {
    const sigset_t set = terminationSet();
    // pthread_sigmask sets only the calling thread's mask, and threads made later inherit it.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
    const sigset_t set = terminationSet();
    descriptor_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (descriptor_ < 0) {
        throw Tern::Error(std::string("cannot watch for signals: ") + std::strerror(errno));
    }
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        signalfd_siginfo info{};
        // The descriptor is non-blocking, so this loop takes every queued signal and stops when
        // read comes back short or fails.
        while (::read(descriptor_, &info, sizeof info) == sizeof info) {
            onSignal_(static_cast<int>(info.ssi_signo));
        }
    });
}

// The notifier is destroyed before its descriptor is closed.
TerminationSignals::~TerminationSignals() {
    notifier_.reset();
    ::close(descriptor_);
}

}  // namespace Quillbox
