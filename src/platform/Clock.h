// Clock: where the program reads the current date. Nothing above the platform layer reads the
// wall clock itself, so that tests can run on the virtual time of ManualRunLoop.
#pragma once

namespace Quillbox {

// A duration in seconds; as a date, the seconds since 1970-01-01 00:00:00 UTC.
using TimeInterval = double;

class Clock {
  public:
    virtual ~Clock() = default;

    // The current date. May be called from any thread.
    virtual TimeInterval now() const = 0;
};

}  // namespace Quillbox
