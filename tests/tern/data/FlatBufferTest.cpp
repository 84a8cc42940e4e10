/*
 * Checks that FlatBuffer adopts a finished flatbuffers DetachedBuffer. Its bytes() and length()
 * are the released buffer's own pointer and size, and the root string still reads back through
 * them.
 */
#include "tern/data/FlatBuffer.h"

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

namespace {

TEST(FlatBufferTest, TakesTheFinishedBufferOverWithoutCopying) {
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(builder.CreateString("payload"));
    flatbuffers::DetachedBuffer finished = builder.Release();
    const std::uint8_t* data = finished.data();
    const std::size_t size = finished.size();

    const Tern::FlatBuffer buffer(std::move(finished));
    EXPECT_EQ(buffer.bytes(), data);
    EXPECT_EQ(buffer.length(), size);
    auto root = flatbuffers::GetRoot<flatbuffers::String>(buffer.bytes());
    EXPECT_EQ(root->str(), "payload");
}

}  // namespace
