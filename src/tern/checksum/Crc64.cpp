#include "tern/checksum/Crc64.h"

#include "tern/Assert.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <wmmintrin.h>
#define TERN_CRC64_HAS_FOLDING 1
#else
#define TERN_CRC64_HAS_FOLDING 0
#endif

// How the arithmetic is laid out. The checksum of a message M is M(x) * x^64 mod P(x), where the
// first bit of M (bit 0 of its first byte) is the highest power. Remainders are held "reflected":
// bit i of a 64-bit word is the coefficient of x^(63 - i). Multiplying by x is then a right shift,
// and the bit shifted out (x^64) is replaced by the low 64 bits of P, reflected.

namespace Tern {
namespace {

constexpr const char* kSourcePath = "Checksum/Crc64";

constexpr std::uint64_t kReflectedPolynomial = 0x95AC9329AC4BC9B5;

constexpr std::uint64_t timesX(std::uint64_t remainder) {
    return (remainder >> 1) ^ ((remainder & 1) != 0 ? kReflectedPolynomial : 0);
}

// x^n mod P, reflected.
constexpr std::uint64_t xToThePowerMod(unsigned n) {
    std::uint64_t remainder = std::uint64_t{1} << 63;  // x^0
    for (unsigned i = 0; i < n; ++i) {
        remainder = timesX(remainder);
    }
    return remainder;
}

// kTables[0][b] advances a remainder whose low byte is b by eight bits; kTables[k][b] by 8 * (k +
// 1) bits, so eight bytes are folded into the remainder with one look-up each.
using Tables = std::array<std::array<std::uint64_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint64_t remainder = byte;
        for (int bit = 0; bit < 8; ++bit) {
            remainder = timesX(remainder);
        }
        tables[0][byte] = remainder;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::uint64_t previous = tables[k - 1][byte];
            tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Tables kTables = makeTables();

std::uint64_t loadLittleEndian64(const std::uint8_t* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap64(value);
    }
    return value;
}

std::uint64_t crc64Sliced(const std::uint8_t* bytes, std::size_t size, std::uint64_t crc) {
    for (; size >= 8; bytes += 8, size -= 8) {
        crc ^= loadLittleEndian64(bytes);
        crc = kTables[7][crc & 0xFF] ^ kTables[6][(crc >> 8) & 0xFF] ^
              kTables[5][(crc >> 16) & 0xFF] ^ kTables[4][(crc >> 24) & 0xFF] ^
              kTables[3][(crc >> 32) & 0xFF] ^ kTables[2][(crc >> 40) & 0xFF] ^
              kTables[1][(crc >> 48) & 0xFF] ^ kTables[0][crc >> 56];
    }
    for (; size > 0; ++bytes, --size) {
        crc = kTables[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

#if TERN_CRC64_HAS_FOLDING

// Folding. Sixteen message bytes loaded into a 128-bit register form a polynomial S = L * x^64 + H
// of degree < 128, where L is the low (earlier) half and H the high half, both reflected. When 128
// * m more bits follow, S * x^(128m) can be replaced by anything congruent modulo P:
//     L * (x^(128m + 64) mod P) + H * (x^(128m) mod P),
// which again has degree < 128 and is simply XORed into the register m blocks further on.
// A carry-less product of two reflected 64-bit values, read as a reflected 128-bit value, is the
// product times x; each constant is therefore taken one power lower. Only the final 128-bit
// remainder is reduced to 64 bits, by running the table method over its 16 bytes.
constexpr std::uint64_t kFoldBy512Low = xToThePowerMod(512 + 64 - 1);
constexpr std::uint64_t kFoldBy512High = xToThePowerMod(512 - 1);
constexpr std::uint64_t kFoldBy128Low = xToThePowerMod(128 + 64 - 1);
constexpr std::uint64_t kFoldBy128High = xToThePowerMod(128 - 1);

constexpr std::size_t kLanes = 4;
constexpr std::size_t kBlock = 16 * kLanes;

__attribute__((target("sse2,pclmul"))) inline __m128i fold(__m128i remainder, __m128i constants,
                                                           __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(remainder, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(remainder, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("sse2,pclmul"))) inline __m128i load128(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

__attribute__((target("sse2,pclmul"))) std::uint64_t crc64Folded(const std::uint8_t* bytes,
                                                                 std::size_t size,
                                                                 std::uint64_t crc) {
    if (size < 2 * kBlock) {
        return crc64Sliced(bytes, size, crc);
    }
    const __m128i by512 = _mm_set_epi64x(static_cast<long long>(kFoldBy512High),
                                         static_cast<long long>(kFoldBy512Low));
    const __m128i by128 = _mm_set_epi64x(static_cast<long long>(kFoldBy128High),
                                         static_cast<long long>(kFoldBy128Low));

    // A running checksum is the remainder of everything before, so it is XORed into the first 64
    // bits of the message.
    __m128i lanes[kLanes];
    lanes[0] = _mm_xor_si128(load128(bytes), _mm_set_epi64x(0, static_cast<long long>(crc)));
    for (std::size_t i = 1; i < kLanes; ++i) {
        lanes[i] = load128(bytes + 16 * i);
    }
    bytes += kBlock;
    size -= kBlock;

    // Independent lanes keep the multiplier busy while each product is still in flight.
    for (; size >= kBlock; bytes += kBlock, size -= kBlock) {
        for (std::size_t i = 0; i < kLanes; ++i) {
            lanes[i] = fold(lanes[i], by512, load128(bytes + 16 * i));
        }
    }
    __m128i remainder = lanes[0];
    for (std::size_t i = 1; i < kLanes; ++i) {
        remainder = fold(remainder, by128, lanes[i]);
    }
    for (; size >= 16; bytes += 16, size -= 16) {
        remainder = fold(remainder, by128, load128(bytes));
    }

    std::uint8_t last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), remainder);
    crc = crc64Sliced(last, sizeof last, 0);
    return crc64Sliced(bytes, size, crc);
}

#endif

using Crc64Function = std::uint64_t (*)(const std::uint8_t*, std::size_t, std::uint64_t);

Crc64Function fastest() {
#if TERN_CRC64_HAS_FOLDING
    __builtin_cpu_init();
    if (__builtin_cpu_supports("pclmul")) {
        return crc64Folded;
    }
#endif
    return crc64Sliced;
}

}  // namespace

std::uint64_t crc64(std::span<const std::uint8_t> bytes, std::uint64_t crc) {
    static const Crc64Function function = fastest();
    return function(bytes.data(), bytes.size(), crc);
}

std::uint64_t crc64(std::string_view bytes, std::uint64_t crc) {
    return crc64(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), crc);
}

bool crc64MethodIsAvailable(Crc64Method method) {
    switch (method) {
        case Crc64Method::Sliced:
            return true;
        case Crc64Method::Folded:
            return fastest() != crc64Sliced;
    }
    return false;
}

std::uint64_t crc64(Crc64Method method, std::span<const std::uint8_t> bytes, std::uint64_t crc) {
    TERN_ASSERT(crc64MethodIsAvailable(method), kSourcePath);
    switch (method) {
        case Crc64Method::Sliced:
            return crc64Sliced(bytes.data(), bytes.size(), crc);
        case Crc64Method::Folded:
#if TERN_CRC64_HAS_FOLDING
            return crc64Folded(bytes.data(), bytes.size(), crc);
#endif
            break;
    }
    return crc;
}

}  // namespace Tern
