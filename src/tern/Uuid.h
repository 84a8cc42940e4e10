// Fresh random (version 4) UUIDs in their upper-case text form, 36 characters with hyphens, as
// used for site IDs and global data IDs.
#pragma once

#include <string>

namespace Tern {

std::string newUUIDString();

}  // namespace Tern
