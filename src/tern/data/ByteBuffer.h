// Tern::ByteBuffer: bytes in a heap buffer of its own, released on destruction. A zero-length
// buffer is a programming error (callers make buffers only for non-empty data); a buffer that
// cannot be allocated is reported as a Tern::Error.
#pragma once

#include <memory>

#include "tern/data/Bytes.h"

namespace Tern {

class ByteBuffer final : public Bytes {
  public:
    // Copies `length` bytes from `source`; with no source the buffer is filled with zeros.
    ByteBuffer(const void* source, std::size_t length);

    const std::uint8_t* bytes() const override { return bytes_.get(); }
    std::size_t length() const override { return length_; }

    // For filling a buffer that was made without a source, before it is handed on.
    std::uint8_t* mutableBytes() { return bytes_.get(); }

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t length_;
};

}  // namespace Tern
