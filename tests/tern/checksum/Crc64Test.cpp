/*
 * Checks Tern::crc64 against referenceCrc64, a bit-at-a-time implementation, for each method the
 * current processor offers. Strings with known checksums pin down both the code and the reference;
 * parameterized tests then run every available method over all short lengths at sixteen
 * alignments, inputs split and continued from a previous value, non-zero starting values, large
 * random buffers and uniform buffers. Random bytes come from a seeded std::mt19937, so every run
 * sees the same data.
 */
#include "tern/checksum/Crc64.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

// The definition, one bit at a time: shares nothing with the code under test.
std::uint64_t referenceCrc64(std::span<const std::uint8_t> bytes, std::uint64_t crc = 0) {
    // Each byte is XORed into the low bits, then eight right shifts follow, XORing the constant
    // whenever the bit shifted out was 1; there is no inversion at either end, so an empty input
    // returns the starting value.
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0x95AC9329AC4BC9B5 : 0);
        }
    }
    return crc;
}

// The seed fixes the bytes, and each generator output is cut to its low byte.
std::vector<std::uint8_t> randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

// Only methods reported as available become parameters, so without the folded path only Sliced is
// tested.
std::vector<Tern::Crc64Method> availableMethods() {
    std::vector<Tern::Crc64Method> methods;
    for (auto method : {Tern::Crc64Method::Sliced, Tern::Crc64Method::Folded}) {
        if (Tern::crc64MethodIsAvailable(method)) {
            methods.push_back(method);
        }
    }
    return methods;
}

std::string methodName(const testing::TestParamInfo<Tern::Crc64Method>& info) {
    // Used in the instantiated test names; any method other than Sliced is named Folded.
    return info.param == Tern::Crc64Method::Sliced ? "Sliced" : "Folded";
}

TEST(Crc64Test, KnownValues) {
    struct Case {
        std::string text;
        std::uint64_t crc;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"123456789", 0xE9C6D914C4B8D9CA},
        {"abc", 0x4431BB39B27363A7},
    };
    for (const auto& c : cases) {
        // Both the code under test and the reference must give each known value, so a reference
        // that agreed with wrong code would be caught.
        EXPECT_EQ(Tern::crc64(c.text), c.crc) << '"' << c.text << '"';
        EXPECT_EQ(referenceCrc64(std::span(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                           c.text.size())),
                  c.crc)
            << '"' << c.text << '"';
    }
}

// The folded method is chosen on processors that have carry-less multiplication, the sliced one
// elsewhere; the machine running the tests should exercise the fast one.
TEST(Crc64Test, FoldingIsUsedWhereTheProcessorHasIt) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("pclmul")) {
        EXPECT_TRUE(Tern::crc64MethodIsAvailable(Tern::Crc64Method::Folded));
    }
#endif
    EXPECT_TRUE(Tern::crc64MethodIsAvailable(Tern::Crc64Method::Sliced));
}

class Crc64MethodTest : public testing::TestWithParam<Tern::Crc64Method> {};

TEST_P(Crc64MethodTest, MatchesTheReferenceOnEveryShortLengthAndAlignment) {
    // 316 bytes keep every offset 0 to 15 with every size 0 to 300 inside the buffer: the last
    // span ends at 15 + 300 = 315.
    const auto buffer = randomBytes(300 + 16, 1);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t size = 0; size <= 300; ++size) {
            const auto bytes = std::span(buffer).subspan(offset, size);
            // ASSERT stops at the first mismatch instead of reporting thousands of them.
            ASSERT_EQ(Tern::crc64(GetParam(), bytes), referenceCrc64(bytes))
                << "offset " << offset << ", size " << size;
        }
    }
}

TEST_P(Crc64MethodTest, ContinuesFromAPreviousValue) {
    const auto buffer = randomBytes(1000, 2);
    const std::uint64_t whole = referenceCrc64(buffer);
    // Split points on both sides of 8, 64 and 128 bytes, plus 0 and 1000, so either part may be
    // empty.
    for (std::size_t split : {0, 1, 7, 8, 63, 64, 127, 128, 129, 500, 999, 1000}) {
        const auto first = std::span(buffer).first(split);
        const auto rest = std::span(buffer).subspan(split);
        // The first part's result is the starting value for the rest, and together they must equal
        // the whole buffer's CRC.
        EXPECT_EQ(Tern::crc64(GetParam(), rest, Tern::crc64(GetParam(), first)), whole)
            << "split at " << split;
    }
    // A non-zero starting value takes part in every path, short and long.
    for (std::size_t size : {5, 100, 1000}) {
        const auto bytes = std::span(buffer).first(size);
        EXPECT_EQ(Tern::crc64(GetParam(), bytes, 0xFEDCBA9876543210),
                  referenceCrc64(bytes, 0xFEDCBA9876543210))
            << "size " << size;
    }
}

TEST_P(Crc64MethodTest, MatchesTheReferenceOnLargeRandomBuffers) {
    std::mt19937 generator(3);
    // None of these sizes is a multiple of 16 except 4096: 65549 leaves 13 bytes and 1000003
    // leaves 3.
    for (std::size_t size : {4096u, 65536u + 13u, 1000003u}) {
        const auto buffer = randomBytes(size, generator());
        // The offset, 0 to 15, comes from the same seeded generator, so each buffer starts at a
        // fixed but different misalignment.
        const auto offset = generator() % 16;
        const auto bytes = std::span(buffer).subspan(offset);
        EXPECT_EQ(Tern::crc64(GetParam(), bytes), referenceCrc64(bytes)) << "size " << size;
    }
}

TEST_P(Crc64MethodTest, AllZeroAndAllOneBuffers) {
    // 777 bytes, each of the same value.
    for (std::uint8_t fill : {0x00, 0xFF}) {
        const std::vector<std::uint8_t> bytes(777, fill);
        // int{fill} prints the fill as a number rather than as a character.
        EXPECT_EQ(Tern::crc64(GetParam(), bytes), referenceCrc64(bytes)) << int{fill};
    }
}

// availableMethods() is read when the suite is registered, so an unavailable method gets no
// instance at all.
INSTANTIATE_TEST_SUITE_P(Methods, Crc64MethodTest, testing::ValuesIn(availableMethods()),
                         methodName);

}  // namespace
