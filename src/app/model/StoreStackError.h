// StoreStackError: why the store stack could not be opened, in words for the user: the message is
// what went wrong, the recovery suggestion what the user can do about it (empty when there is
// nothing better to say than the message). It is a Tern::Error with the core's code, so code that
// only knows Tern::Error can still report it.
#pragma once

#include <string>

#include "tern/Error.h"

namespace Quillbox {

class StoreStackError : public Tern::Error {
  public:
    StoreStackError() = default;
    StoreStackError(std::string description, std::string recoverySuggestion)
        : Tern::Error(std::move(description)), recoverySuggestion_(std::move(recoverySuggestion)) {}

    const std::string& description() const { return message(); }
    const std::string& recoverySuggestion() const { return recoverySuggestion_; }

  private:
    std::string recoverySuggestion_;
};

}  // namespace Quillbox
