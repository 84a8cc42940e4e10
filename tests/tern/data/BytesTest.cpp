/*
 * Tests Bytes::equals, the content comparison that every Bytes subclass inherits. Equal contents
 * at different addresses compare equal in both directions, and one differing byte makes them
 * unequal. A length mismatch decides the result before bytes() is called. CountingBytes is a
 * string-backed subclass that counts bytes() calls, which makes that shortcut visible. It also
 * shows equals comparing two different subclasses.
 */
#include "tern/data/Bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tern/data/ByteBuffer.h"

namespace {

// Bytes that count how often their contents are asked for.
class CountingBytes final : public Tern::Bytes {
  public:
    explicit CountingBytes(std::string contents) : contents_(std::move(contents)) {}
    const std::uint8_t* bytes() const override {
        // reads is mutable so this const override can count; only bytes() counts, never length().
        ++reads;
        return reinterpret_cast<const std::uint8_t*>(contents_.data());
    }
    std::size_t length() const override { return contents_.size(); }

    mutable int reads = 0;

  private:
    std::string contents_;
};

Tern::ByteBuffer bufferOf(const std::string& text) {
    return {text.data(), text.size()};
}

TEST(BytesTest, EqualContentsInDifferentMemoryAreEqual) {
    const Tern::ByteBuffer a = bufferOf("clipping");
    const Tern::ByteBuffer b = bufferOf("clipping");
    // The buffers must be separate copies, or equality could come from the pointers alone.
    ASSERT_NE(a.bytes(), b.bytes());
    EXPECT_TRUE(a.equals(b));
    EXPECT_TRUE(b.equals(a));
    EXPECT_TRUE(a.equals(a));
}

TEST(BytesTest, DifferentContentsOfTheSameLengthAreUnequal) {
    EXPECT_FALSE(bufferOf("clipping").equals(bufferOf("clippinG")));
    EXPECT_FALSE(bufferOf("Clipping").equals(bufferOf("clipping")));
}

TEST(BytesTest, DifferentLengthsAreUnequalWithoutReadingTheBytes) {
    const CountingBytes shorter("clip");
    const CountingBytes longer("clipping");
    EXPECT_FALSE(shorter.equals(longer));
    EXPECT_FALSE(longer.equals(shorter));
    // Zero reads show that equals compared the lengths, 4 against 8, and returned without fetching
    // either side's contents.
    EXPECT_EQ(shorter.reads + longer.reads, 0);
}

TEST(BytesTest, EqualsComparesWithOtherKindsOfBytes) {
    EXPECT_TRUE(bufferOf("same").equals(CountingBytes("same")));
    EXPECT_FALSE(bufferOf("same").equals(CountingBytes("sane")));
}

}  // namespace
