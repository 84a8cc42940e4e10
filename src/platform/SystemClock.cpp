#include "platform/SystemClock.h"

#include <chrono>

namespace Quillbox {

TimeInterval SystemClock::now() const {
    // system_clock counts from 1970 in UTC (guaranteed since C++20).
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<TimeInterval>(sinceEpoch).count();
}

}  // namespace Quillbox
