// TerminationSignals: SIGINT and SIGTERM as events of Qt's loop. The signals are blocked and read
// from a signal descriptor (signalfd) that a QSocketNotifier watches, so the program quits through
// its ordinary shutdown, on the main thread, never inside a signal handler.
//
// blockInThisProcess() must run before any thread starts, so that every thread inherits the mask
// and no thread takes the signals the default way. SIGPIPE is ignored at the same time: a
// clipboard requestor or socket peer that goes away must not end the program.
//
// Threads: main thread; needs a QCoreApplication.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace Quillbox {

class TerminationSignals {
  public:
    static void blockInThisProcess();

    // Calls `onSignal` with the signal's number each time one arrives. Throws Tern::Error when
    // the descriptor cannot be made.
    explicit TerminationSignals(std::function<void(int signalNumber)> onSignal);
    ~TerminationSignals();

  private:
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> onSignal_;
};

}  // namespace Quillbox
