// Tern::Error: the error value of the common core. It travels either thrown by value (the SQLite
// layer, the change log) or as the owned first argument of a completion handler, where an empty
// pointer means success. Each layer it passes through may prefix its message in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Tern {

class Error {
  public:
    // Codes that callers branch on. The core's own failures are always `Core`; transports set the
    // others.
    enum Code : std::int64_t {
        Core = 0,
        Network = 1,
        NotAuthorized = 2,
        PathNotFound = 3,
    };

    Error() = default;
    explicit Error(std::int64_t code) : code_(code) {}
    Error(std::string message, std::int64_t code = Core)
        : message_(std::move(message)), code_(code) {}
    virtual ~Error() = default;

    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    std::int64_t code() const { return code_; }

    // Replaces the message with `context` followed by the old message, keeping the code.
    void prefix(const std::string& context) { message_ = context + message_; }

  private:
    std::string message_;
    std::int64_t code_ = Core;
};

// The owned, possibly empty error that completion handlers receive first.
using ErrorPtr = std::unique_ptr<Error>;

inline ErrorPtr makeError(std::string message, std::int64_t code = Error::Core) {
    return std::make_unique<Error>(std::move(message), code);
}

}  // namespace Tern
