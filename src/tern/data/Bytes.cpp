/*
 * Content equality for Bytes: differing lengths answer false at once, and identical pointers or
 * zero length skip memcmp.
 */
#include "tern/data/Bytes.h"

#include <cstring>

namespace Tern {

bool Bytes::equals(const Bytes& other) const {
    const std::size_t size = length();
    if (size != other.length()) {
        return false;
    }
    const std::uint8_t* mine = bytes();
    const std::uint8_t* theirs = other.bytes();
    return mine == theirs || size == 0 || std::memcmp(mine, theirs, size) == 0;
}

}  // namespace Tern
