// CommandRun: the answer of one command, written in parts so that a long answer (a list of a
// million clippings) never has to be held whole, nor block the instance's run loop while a slow
// reader takes it. Whoever runs the command calls writeNext() until it answers false, whenever
// there is room for more; then exitStatus() holds: 0 done, 1 usage error, 2 failure.
//
// CommandOutput is where the parts go: standard output and standard error of the command line,
// directly or through the instance's socket.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Quillbox {

class CommandOutput {
  public:
    virtual ~CommandOutput() = default;
    virtual void write(std::string_view text) = 0;
    virtual void writeError(std::string_view text) = 0;
};

class CommandRun {
  public:
    virtual ~CommandRun() = default;
    // Writes the next part; false when the answer is complete.
    virtual bool writeNext(CommandOutput& output) = 0;
    int exitStatus() const { return status_; }

  protected:
    int status_ = 0;
};

// An answer known in full at once.
class FinishedRun final : public CommandRun {
  public:
    FinishedRun(std::string output, std::string error = {}, int status = 0)
        : output_(std::move(output)), error_(std::move(error)) {
        status_ = status;
    }
    // A failure: the message on one line, exit status 2.
    static std::unique_ptr<CommandRun> failure(std::string_view message) {
        return std::make_unique<FinishedRun>(std::string(),
                                             "quillbox: " + std::string(message) + "\n", 2);
    }
    bool writeNext(CommandOutput& output) override {
        if (!output_.empty()) {
            output.write(output_);
        }
        if (!error_.empty()) {
            output.writeError(error_);
        }
        return false;
    }

  private:
    std::string output_;
    std::string error_;
};

}  // namespace Quillbox
