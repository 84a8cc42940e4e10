// Tern::Bytes: an immutable run of bytes, such as a serialized sync payload. Subclasses decide
// where the bytes live; the pointer stays valid and the bytes unchanged for the object's lifetime.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tern/data/Data.h"

namespace Tern {

class Bytes : public Data {
  public:
    virtual const std::uint8_t* bytes() const = 0;
    virtual std::size_t length() const = 0;

    // Same contents. Objects of different length are unequal without their bytes being read.
    virtual bool equals(const Bytes& other) const;
};

}  // namespace Tern
