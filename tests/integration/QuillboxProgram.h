// QuillboxProgram: the real quillbox program as the integration tests run it: on a private Xvfb
// display, with a private HOME and private XDG folders in a temporary folder that goes with it, and
// without a session bus. It can be started, stopped and started again on the same folders, and
// its store read (read-only, beside the running program or after it ended).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/XvfbDisplay.h"

namespace Quillbox::Testing {

class QuillboxProgram {
  public:
    QuillboxProgram();
    ~QuillboxProgram();

    const std::string& display() const { return display_.name(); }
    std::map<std::string, std::string> environment() const;

    // Starts the program and waits until it records the clipboard; false when it did not.
    bool start();
    // A second program with the same session; it ends by itself.
    std::unique_ptr<ChildProcess> startAnother();
    ChildProcess& process() { return *process_; }
    // Sends `signalNumber` and waits for the end: the exit status, or -1 when it did not end.
    int stop(int signalNumber);

    std::filesystem::path storePath() const;
    // One row per clipping, oldest first: its text (empty for none), the types of its items
    // joined by spaces, and its application's bundle identifier (empty for none).
    struct Clipping {
        std::string text;
        std::string types;
        std::string application;
    };
    std::vector<Clipping> clippings() const;
    // Waits until the store holds at least `count` clippings; false after the deadline.
    bool waitForClippings(std::size_t count) const;
    std::string integrityCheck() const;

    // Runs `quillbox ARGUMENTS...` as the command line in the program's session, with `input` on
    // its standard input, to its end.
    struct CommandResult {
        int status = -1;
        std::string out;
        std::string err;
    };
    CommandResult command(const std::vector<std::string>& arguments,
                          const std::optional<std::string>& input = std::nullopt) const;
    // Runs a shell command line in the program's session ("$QUILLBOX" is the program); its output.
    CommandResult shell(const std::string& script) const;

    // Copies `data` as `target` with xclip, which keeps owning the clipboard until someone else
    // takes it or the test ends.
    void xclipCopy(const std::string& target, const std::string& data);

  private:
    CommandResult run(const std::vector<std::string>& argv,
                      const std::optional<std::string>& input) const;

    XvfbDisplay display_;
    std::filesystem::path root_;
    std::unique_ptr<ChildProcess> process_;
    std::vector<std::unique_ptr<ChildProcess>> helpers_;
};

}  // namespace Quillbox::Testing
