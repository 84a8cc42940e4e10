// CommandError: a command that could not do what was asked (a missing clipping, a list that does
// not exist, no running instance for a command that needs one). The command line prints its
// message as one line and exits with status 2.
#pragma once

#include <stdexcept>
#include <string>

namespace Quillbox {

class CommandError : public std::runtime_error {
  public:
    explicit CommandError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Quillbox
