// UsageCounter: where the core controller counts uses of the program for the rating prompt. This
// base counts nothing, which is the behaviour while the rating prompt is not set up.
#pragma once

namespace Quillbox {

class UsageCounter {
  public:
    virtual ~UsageCounter() = default;

    virtual void incrementUsageCountBy(int, bool /*significant*/) {}
};

}  // namespace Quillbox
