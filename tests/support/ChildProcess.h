// ChildProcess: a program that a test runs beside itself (Xvfb, xclip, quillbox), with what it
// writes to standard output collected. The destructor ends a child still running (SIGTERM, then
// SIGKILL) and reaps it, so that no test leaves processes behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Quillbox::Testing {

class ChildProcess {
  public:
    struct Options {
        // Added to (or replacing in) the test's own environment.
        std::map<std::string, std::string> environment{};
        // Written to the child's standard input, which is then closed; null input when none.
        std::optional<std::string> input{};
        bool captureOutput = false;
        // Descriptors of the parent kept open in the child under the same number.
        std::vector<int> inheritedDescriptors{};
    };

    ChildProcess(const std::vector<std::string>& argv, Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int signalNumber) const;
    // Waits for the child to end; its exit status (128 + the signal for a killed one), or none
    // when it still runs at the deadline.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();
    // What the child wrote so far (when captured); reading it waits for the child to end.
    std::string output(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Runs the program to its end and answers its output; empty when it failed.
    static std::string run(const std::vector<std::string>& argv, Options options);

  private:
    pid_t pid_ = -1;
    int outputDescriptor_ = -1;
    std::optional<int> status_;
    std::string output_;
};

}  // namespace Quillbox::Testing
