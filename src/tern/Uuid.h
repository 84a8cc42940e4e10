// Fresh random (version 4) UUIDs in their upper-case text form, 36 characters with hyphens, as
// used for site IDs and global data IDs.
#pragma once

#include <functional>
#include <string>

namespace Tern {

std::string newUUIDString();

// Where a component draws its UUIDs: newUUIDString in the application, a seeded sequence in tests
// and simulations, so that a run can be replayed.
using UUIDSource = std::function<std::string()>;

}  // namespace Tern
