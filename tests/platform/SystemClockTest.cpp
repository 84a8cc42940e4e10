/*
 * Brackets SystemClock::now between two std::time readings to show it counts seconds since 1970.
 * The "after + 1" bound allows for a fractional part that std::time truncates away.
 */
#include "platform/SystemClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace Quillbox {
namespace {

TEST(SystemClockTest, CountsSecondsSince1970) {
    const SystemClock clock;
    const auto before = static_cast<TimeInterval>(std::time(nullptr));
    const TimeInterval now = clock.now();
    const auto after = static_cast<TimeInterval>(std::time(nullptr));
    EXPECT_GE(now, before);
    EXPECT_LT(now, after + 1);
}

}  // namespace
}  // namespace Quillbox
