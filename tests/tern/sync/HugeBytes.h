// HugeBytes: bytes that claim a length without holding it, for checking that over-sized payloads
// are refused before anything reads them. Reading its bytes is a test failure.
#pragma once

#include <gtest/gtest.h>

#include "tern/data/Bytes.h"

namespace TernTest {

class HugeBytes final : public Tern::Bytes {
  public:
    explicit HugeBytes(std::size_t length) : length_(length) {}
    const std::uint8_t* bytes() const override {
        ADD_FAILURE() << "the bytes of an over-sized payload were read";
        return nullptr;
    }
    std::size_t length() const override { return length_; }

  private:
    std::size_t length_;
};

}  // namespace TernTest
