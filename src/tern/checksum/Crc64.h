// CRC-64 with the Jones polynomial, bit-reflected, initial value 0 and no final inversion (the
// variant also known as CRC-64/REDIS; the checksum of "123456789" is 0xE9C6D914C4B8D9CA). Clippings
// are compared by this checksum, so its values are stored and must never change.
//
// The checksum is incremental: crc64(b, crc64(a)) equals crc64 of a followed by b. The functions
// are pure and safe to call from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Tern {

// The checksum of `bytes` continued from `crc` (0 starts a new checksum), by the fastest method
// this processor supports.
std::uint64_t crc64(std::span<const std::uint8_t> bytes, std::uint64_t crc = 0);
std::uint64_t crc64(std::string_view bytes, std::uint64_t crc = 0);

// The ways the checksum can be computed; all give the same values. Tests and benchmarks pick one to
// check or measure it; everything else calls crc64().
enum class Crc64Method {
    // Eight table look-ups per eight bytes; runs everywhere.
    Sliced,
    // Carry-less multiplication (PCLMULQDQ) folding 64 bytes at a time; x86 only.
    Folded,
};

bool crc64MethodIsAvailable(Crc64Method method);

// The checksum by the given method, which must be available.
std::uint64_t crc64(Crc64Method method, std::span<const std::uint8_t> bytes, std::uint64_t crc = 0);

}  // namespace Tern
