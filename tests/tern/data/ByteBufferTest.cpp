/*
 * Checks how ByteBuffer is built. A given source is copied into the buffer's own memory, and a
 * null source gives zero-filled bytes that can be written through mutableBytes(). An allocation
 * that cannot be made throws a core Tern::Error. A zero length stops the process through an
 * assertion.
 */
#include "tern/data/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tern/Error.h"

namespace {

TEST(ByteBufferTest, CopiesTheSource) {
    std::vector<std::uint8_t> source = {1, 2, 3};
    Tern::ByteBuffer buffer(source.data(), source.size());
    // Changing the source after construction must not show in the buffer, which proves the buffer
    // holds a copy and not a pointer to the caller's memory.
    source[0] = 9;
    ASSERT_EQ(buffer.length(), 3u);
    EXPECT_NE(buffer.bytes(), source.data());
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.bytes(), buffer.bytes() + 3),
              (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ByteBufferTest, WithoutSourceStartsZeroedAndCanBeFilled) {
    Tern::ByteBuffer buffer(nullptr, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.bytes(), buffer.bytes() + 4),
              (std::vector<std::uint8_t>(4, 0)));
    buffer.mutableBytes()[3] = 7;
    EXPECT_EQ(buffer.bytes()[3], 7);
}

TEST(ByteBufferTest, ImpossibleAllocationIsAnError) {
    // SIZE_MAX bytes can never be allocated, so construction must throw before FAIL runs; the
    // message gives the requested length in decimal.
    const std::size_t length = SIZE_MAX;
    try {
        Tern::ByteBuffer buffer(nullptr, length);
        FAIL() << "a buffer of SIZE_MAX bytes was created";
    } catch (const Tern::Error& error) {
        EXPECT_EQ(error.message(),
                  "Can't create new ByteBuffer with " + std::to_string(length) + " bytes");
        EXPECT_EQ(error.code(), Tern::Error::Core);
    }
}

TEST(ByteBufferDeathTest, ZeroLengthIsAProgrammingError) {
    // The regular expression escapes the parentheses and the final period so they match literally,
    // and [0-9]+ accepts whatever number follows the file name.
    EXPECT_DEATH(Tern::ByteBuffer(nullptr, 0),
                 "Assertion failed: \\(length && \"No zero-length ByteBuffer allowed\"\\), "
                 "function ByteBuffer, file Data/Bytes/ByteBuffer, line [0-9]+\\.");
}

}  // namespace
