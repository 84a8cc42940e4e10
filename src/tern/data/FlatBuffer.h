// Tern::FlatBuffer: the finished buffer of a FlatBuffers builder, taken over without copying and
// released through the builder's allocator on destruction.
#pragma once

#include <flatbuffers/detached_buffer.h>

#include "tern/data/Bytes.h"

namespace Tern {

class FlatBuffer final : public Bytes {
  public:
    // `buffer` comes from FlatBufferBuilder::Release() after Finish().
    explicit FlatBuffer(flatbuffers::DetachedBuffer&& buffer) : buffer_(std::move(buffer)) {}

    const std::uint8_t* bytes() const override { return buffer_.data(); }
    std::size_t length() const override { return buffer_.size(); }

  private:
    flatbuffers::DetachedBuffer buffer_;
};

}  // namespace Tern
