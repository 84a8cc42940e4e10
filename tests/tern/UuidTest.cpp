/*
 * Checks that newUUIDString gives uppercase 8-4-4-4-12 hex with version digit 4 and variant 8 to
 * B, and that 1000 calls plus one from another thread give 1001 distinct strings.
 */
#include "tern/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

namespace {

TEST(UuidTest, IsAnUpperCaseVersion4UuidAndNeverRepeats) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string uuid = Tern::newUUIDString();
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    std::string fromOtherThread;
    // A value made on a second thread must also differ from all 1000 values before it.
    std::thread([&] { fromOtherThread = Tern::newUUIDString(); }).join();
    seen.insert(fromOtherThread);
    EXPECT_EQ(seen.size(), 1001u);
}

}  // namespace
