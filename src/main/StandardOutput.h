// StandardOutput: a command's answer written to this process's standard output and error.
#pragma once

#include <cstdio>

#include "app/command/CommandRun.h"

namespace Quillbox {

class StandardOutput final : public CommandOutput {
  public:
    void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void writeError(std::string_view text) override {
        std::fflush(stdout);
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
};

}  // namespace Quillbox
