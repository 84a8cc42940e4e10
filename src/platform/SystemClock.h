// SystemClock: the real clock, the system's wall-clock time. Stateless; any thread.
#pragma once

#include "platform/Clock.h"

namespace Quillbox {

class SystemClock final : public Clock {
  public:
    TimeInterval now() const override;
};

}  // namespace Quillbox
