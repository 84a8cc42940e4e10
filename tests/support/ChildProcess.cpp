/*
 * Starts a program with fork and execvp, wires its standard input and output to pipes or
 * /dev/null, and tracks it until it is reaped. The constructor writes all input before returning
 * and keeps only the read end of the output pipe. output() drains that pipe into output_ until end
 * of file or a deadline. wait() polls waitpid and caches the result in status_. signal and the
 * destructor consult status_, so a reaped child is never signalled again. run combines these steps
 * for one-shot commands.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace Quillbox::Testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Options options) {
    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    // O_CLOEXEC keeps pipe ends out of any exec'd program; the child's own ends survive only
    // through dup2, whose new descriptor does not carry the flag.
    if ((options.input && ::pipe2(inputPipe, O_CLOEXEC) != 0) ||
        (options.captureOutput && ::pipe2(outputPipe, O_CLOEXEC) != 0)) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    // Child side: it changes only its own environment and descriptors, then execs; if exec fails,
    // _exit(127) leaves without running the copied parent's destructors or atexit handlers.
    if (pid_ == 0) {
        for (const auto& [name, value] : options.environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        const int nullDevice = ::open("/dev/null", O_RDWR);
        ::dup2(options.input ? inputPipe[0] : nullDevice, 0);
        ::dup2(options.captureOutput ? outputPipe[1] : nullDevice, 1);
        // Clearing the descriptor flags drops FD_CLOEXEC, so these descriptors stay open across
        // exec under the same number, as Xvfb's -displayfd needs.
        for (const int descriptor : options.inheritedDescriptors) {
            ::fcntl(descriptor, F_SETFD, 0);
        }
        // A child of its own process group, so that the test's terminal signals stay the test's.
        ::setpgid(0, 0);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            // execvp takes char*; the strings in argv stay alive because exec happens before this
            // constructor returns.
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    // All input is written before the constructor returns, and then the pipe is closed so the
    // child reads end of file; a failed write stops early.
    if (options.input) {
        ::close(inputPipe[0]);
        std::size_t written = 0;
        while (written < options.input->size()) {
            const auto n = ::write(inputPipe[1], options.input->data() + written,
                                   options.input->size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        ::close(inputPipe[1]);
    }
    // The parent drops its write end so that a read returns end of file once the child, the last
    // writer, exits.
    if (options.captureOutput) {
        ::close(outputPipe[1]);
        outputDescriptor_ = outputPipe[0];
    }
}

ChildProcess::~ChildProcess() {
    // An empty status_ means the child is not reaped yet: it gets SIGTERM and 5 seconds, then
    // SIGKILL and another 5 seconds.
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGTERM);
        if (!wait(std::chrono::seconds(5))) {
            ::kill(pid_, SIGKILL);
            wait(std::chrono::seconds(5));
        }
    }
    if (outputDescriptor_ >= 0) {
        ::close(outputDescriptor_);
    }
}

void ChildProcess::signal(int signalNumber) const {
    if (!status_) {
        ::kill(pid_, signalNumber);
    }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A normal exit gives its code; a killed child gives 128 plus the signal, so SIGTERM
            // (15) gives 143.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        // Polls every 5 ms; a zero timeout makes exactly one waitpid check, which is what
        // running() relies on.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

bool ChildProcess::running() {
    return !wait(std::chrono::milliseconds(0));
}

std::string ChildProcess::output(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // output_ accumulates across calls, and each call returns everything collected so far, not
    // just the new bytes.
    while (outputDescriptor_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{outputDescriptor_, POLLIN, 0};
        // Waits only for the time left; a timeout or poll error leaves the descriptor open so a
        // later call can go on reading.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[65536];
        const auto n = ::read(outputDescriptor_, buffer, sizeof buffer);
        // End of file or a read error closes the pipe for good, and later calls just return
        // output_.
        if (n <= 0) {
            ::close(outputDescriptor_);
            outputDescriptor_ = -1;
            break;
        }
        output_.append(buffer, static_cast<std::size_t>(n));
    }
    return output_;
}

std::string ChildProcess::run(const std::vector<std::string>& argv, Options options) {
    options.captureOutput = true;
    ChildProcess child(argv, std::move(options));
    std::string output = child.output(std::chrono::seconds(30));
    // Output is read before waiting, so a child that fills the pipe cannot stall before it exits;
    // a non-zero exit or a timeout gives an empty string.
    return child.wait(std::chrono::seconds(10)) == 0 ? output : std::string();
}

}  // namespace Quillbox::Testing
