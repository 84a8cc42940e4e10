/*
 * Reads the system clock and truncates its time since the epoch to whole seconds.
 */
#include "tern/sync/PhysicalTime.h"

#include <chrono>

namespace Tern::Sync {

std::uint64_t systemPhysicalTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace Tern::Sync
