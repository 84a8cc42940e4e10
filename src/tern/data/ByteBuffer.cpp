#include "tern/data/ByteBuffer.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "tern/Assert.h"
#include "tern/Error.h"

namespace Tern {

ByteBuffer::ByteBuffer(const void* source, std::size_t length) : length_(length) {
    TERN_ASSERT(length && "No zero-length ByteBuffer allowed", "Data/Bytes/ByteBuffer");
    // No object can be larger than the largest pointer difference; asking the allocator for more
    // would only fail, or abort under a sanitizer.
    if (length <= static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
        bytes_.reset(new (std::nothrow) std::uint8_t[length]());
    }
    if (!bytes_) {
        throw Error("Can't create new ByteBuffer with " + std::to_string(length) + " bytes");
    }
    if (source != nullptr) {
        std::memcpy(bytes_.get(), source, length);
    }
}

}  // namespace Tern
