// PhysicalTime: where the site-based engine reads the wall clock when it stamps a local update
// (seconds since 1970). The engine only takes a source; tests and the simulator give one that
// reads their virtual clock. Called on the engine's thread.
#pragma once

#include <cstdint>
#include <functional>

namespace Tern::Sync {

using PhysicalTime = std::function<std::uint64_t()>;

// The system's wall clock.
std::uint64_t systemPhysicalTime();

}  // namespace Tern::Sync
