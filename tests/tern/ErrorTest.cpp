/*
 * Checks that each prefix goes in front of the message while the code stays the same, and that the
 * default constructors give code Core with an empty message.
 */
#include "tern/Error.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorTest, PrefixKeepsTheCodeAndGrowsTheMessageOutward) {
    Tern::Error error("disk full", Tern::Error::PathNotFound);
    error.prefix("Can't save changes: ");
    // The later prefix lands outermost, in front of the earlier one.
    error.prefix("Can't download changes from site A: ");
    EXPECT_EQ(error.message(), "Can't download changes from site A: Can't save changes: disk full");
    EXPECT_EQ(error.code(), Tern::Error::PathNotFound);
}

TEST(ErrorTest, ConstructorsDefaultToAnEmptyCoreError) {
    EXPECT_EQ(Tern::Error().code(), Tern::Error::Core);
    EXPECT_EQ(Tern::Error().message(), "");
    EXPECT_EQ(Tern::Error(Tern::Error::Network).code(), Tern::Error::Network);
    EXPECT_EQ(Tern::Error(Tern::Error::Network).message(), "");
}

}  // namespace
